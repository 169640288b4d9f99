#include "controls/caption_fit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/controls/controls.h"

namespace {

constexpr int kSmallestHeight = 8;

// The code point at `s[i]` and the bytes it takes (a stray byte stands for itself).
char32_t CodePointAt(const std::string& s, size_t i, size_t* bytes) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) n = 1;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) n = 1;
  *bytes = n;
  if (n == 1) return c;
  char32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
  return cp;
}

// Chinese (and the other ideographic scripts, with their full-width forms): a line may break
// between any two such characters, as it may at a blank.
bool Ideographic(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that never starts a line (closing marks, a colon) or never ends one (opening marks).
bool ClosingMark(char32_t c) {
  static constexpr char32_t kMarks[] = {',', '.', ':', ';', '!', '?', ')', ']', '}', '%', 0x3001, 0x3002, 0x3009,
                                        0x300B, 0x300D, 0x300F, 0x3011, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A,
                                        0xFF1B, 0xFF1F};
  return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}
bool OpeningMark(char32_t c) {
  static constexpr char32_t kMarks[] = {'(', '[', '{', 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0xFF08};
  return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// Whether a line may break between the adjacent characters `a` and `b` (no blank between):
// after a '/' (a path's folders), and beside a Chinese character unless a mark holds them together
// or the text keeps its runs of Chinese characters whole.
bool BreakBetween(char32_t a, char32_t b, bool chineseRunsWhole) {
  if (a == '/') return true;
  return !chineseRunsWhole && (Ideographic(a) || Ideographic(b)) && !ClosingMark(b) && !OpeningMark(a);
}

// The extent of `text` in the font selected into `dc`, laid out by `format` in a box `width` wide.
ui::Rect Measure(draw::DC& dc, const std::string& text, int width, unsigned format) {
  ui::Rect r(0, 0, width, 0);
  dc.DrawText(text, &r, format | draw::kDtCalcRect);
  return r;
}

}  // namespace

ui::Rect CaptionRoom(const ui::Rect& button) {
  const int h = button.Height();
  return button.Inflate(-(3 + h / 16), -(1 + h / 24));
}

std::vector<std::string> UnbrokenRuns(const std::string& text, bool chineseRunsWhole) {
  std::vector<std::string> runs;
  std::string run;
  char32_t last = 0;
  for (size_t i = 0; i < text.size();) {
    size_t bytes = 1;
    const char32_t c = CodePointAt(text, i, &bytes);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!run.empty()) runs.push_back(run);
      run.clear();
    } else {
      if (!run.empty() && BreakBetween(last, c, chineseRunsWhole)) {
        runs.push_back(run);
        run.clear();
      }
      run.append(text, i, bytes);
    }
    last = c;
    i += bytes;
  }
  if (!run.empty()) runs.push_back(run);
  return runs;
}

namespace {

bool Fits(draw::DC& dc, const std::string& text, const draw::Font& font, const ui::Rect& room, unsigned format,
          bool chineseRunsWhole) {
  if (text.empty()) return true;
  if (room.Width() <= 0 || room.Height() <= 0) return false;
  const unsigned layout = format & (draw::kDtWordBreak | draw::kDtSingleLine | draw::kDtNoPrefix | draw::kDtExpandTabs);
  const int saved = dc.SaveDC();
  dc.SelectFont(font);
  bool fits = true;
  bool decided = false;
  // A text without line breaks is laid out on one line unless a word-wrapped one breaks.
  const bool breaks = text.find_first_of("\r\n") != std::string::npos;
  // One line fits a room as high as the font's cell; the rounding of the line's ascent and
  // descent may make it a pixel taller than that.
  auto lineFits = [&](const ui::Rect& line) {
    return line.Width() <= room.Width() && (line.Height() <= room.Height() || std::abs(font.height) <= room.Height());
  };
  if (layout & draw::kDtWordBreak) {
    const std::vector<std::string> words = UnbrokenRuns(text, chineseRunsWhole);
    const unsigned one = draw::kDtSingleLine | (layout & draw::kDtNoPrefix);
    for (size_t i = 0; fits && i < words.size(); ++i) {
      const ui::Rect word = Measure(dc, words[i], room.Width(), one);
      if (word.Width() > room.Width()) fits = false;
      // A text that is one run (a value, a number) is laid out as that run on one line: what
      // decides its fit is its width and the line's height, measured once.
      if (fits && words.size() == 1 && !breaks && words[0] == text) {
        fits = lineFits(word);
        decided = true;
      }
    }
  }
  if (fits && !decided) {
    const ui::Rect block = Measure(dc, text, room.Width(), layout);
    const bool oneLine = (!breaks && !(layout & draw::kDtWordBreak)) ||
                         block.Height() == Measure(dc, "X", room.Width(), draw::kDtSingleLine).Height();
    fits = block.Width() <= room.Width() &&
           (block.Height() <= room.Height() || (oneLine && std::abs(font.height) <= room.Height()));
  }
  dc.RestoreDC(saved);
  return fits;
}

draw::Font FitFont(draw::DC& dc, const std::string& text, const draw::Font& nominal, const ui::Rect& room,
                   unsigned format, bool chineseRunsWhole) {
  draw::Font font = nominal;
  const int sign = nominal.height < 0 ? -1 : 1;
  while (!Fits(dc, text, font, room, format, chineseRunsWhole) && std::abs(font.height) > kSmallestHeight)
    font.height -= sign;
  return font;
}

}  // namespace

bool TextFits(draw::DC& dc, const std::string& text, const draw::Font& font, const ui::Rect& room, unsigned format) {
  return Fits(dc, text, font, room, format, false);
}

bool CaptionFits(draw::DC& dc, const std::string& text, const draw::Font& font, const ui::Rect& room) {
  return Fits(dc, text, font, room, draw::kDtCenter | draw::kDtWordBreak, true);
}

draw::Font FitTextFont(draw::DC& dc, const std::string& text, const draw::Font& nominal, const ui::Rect& room,
                       unsigned format) {
  return FitFont(dc, text, nominal, room, format, false);
}

draw::Font FitCaptionFont(draw::DC& dc, const std::string& text, const draw::Font& nominal, const ui::Rect& room) {
  return FitFont(dc, text, nominal, room, draw::kDtCenter | draw::kDtWordBreak, true);
}

std::vector<ui::Window*> SizeGroup(ui::Window* control, const std::function<bool(ui::Window*)>& kin,
                                   bool columnOfAnyHeight) {
  std::vector<ui::Window*> group{control};
  ui::Window* parent = control->GetParent();
  if (!parent) return group;
  // The siblings that may join, each looked at once (the rows and columns are then found among
  // their places only): a screen has many children, a group a few.
  struct Candidate {
    ui::Window* window;
    ui::Rect place;
  };
  std::vector<Candidate> candidates;
  for (ui::Window* c : parent->Children())
    if (c != control && c->IsWindowVisible() && !c->TextIsEmpty() && kin(c)) candidates.push_back({c, c->GetWindowRect()});
  std::vector<ui::Rect> places{control->GetWindowRect()};
  for (size_t i = 0; i < group.size(); ++i) {
    const ui::Rect mine = places[i];
    for (Candidate& c : candidates) {
      if (c.window == nullptr) continue;  // in the group already
      const ui::Rect& r = c.place;
      const bool row = r.Height() == mine.Height() && r.top == mine.top;
      const bool column = r.left == mine.left && (columnOfAnyHeight || r.Height() == mine.Height());
      if (!row && !column) continue;
      group.push_back(c.window);
      places.push_back(r);
      c.window = nullptr;
    }
  }
  return group;
}

namespace {

bool IsTextLabel(ui::Window* w) {
  if (!dynamic_cast<ui::Static*>(w)) return false;
  const uint32_t kind = w->GetStyle() & ui::SS_TYPEMASK;
  return kind == ui::SS_LEFT || kind == ui::SS_CENTER || kind == ui::SS_RIGHT || kind == ui::SS_SIMPLE ||
         kind == ui::SS_LEFTNOWORDWRAP;
}

}  // namespace

std::vector<ui::Window*> LabelGroup(ui::Window* label) {
  // A label set in another font (a heading, a large value) is not of the group.
  const draw::Font font = *label->GetFont();
  // A column of labels holds one-line and two-line ones alike.
  return SizeGroup(label, [&](ui::Window* w) { return IsTextLabel(w) && *w->GetFont() == font; }, true);
}

draw::Font GroupTextFont(draw::DC& dc, ui::Static& label) {
  draw::Font font = label.OwnTextFont(dc);
  if (label.GetWindowText().empty()) return font;
  // Being of one row or column is mutual: the group found from a label of it is the group of each
  // of its labels, worked out once for them all.
  const std::vector<ui::Window*>& group = label.TextGroup(LabelGroup, IsTextLabel(&label));
  for (ui::Window* w : group) {
    const draw::Font own = static_cast<ui::Static*>(w)->OwnTextFont(dc);
    if (std::abs(own.height) < std::abs(font.height)) font.height = own.height;
  }
  // The labels of the group drawn at another size are drawn again by the layout before the
  // paint (Static's OnLayout): choosing invalidates nothing.
  return font;
}

void InstallLabelTextFitting() { ui::SetStaticTextFitter(FitTextFont, GroupTextFont); }
