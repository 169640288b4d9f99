#include "measurement/screen/message_line.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "controls/caption_fit.h"
#include "core/look.h"
#include "platform/ui/window.h"
#include "measurement/result_save.h"
#include "measurement/screen/sample_test_screen_texts.h"

namespace measurement {

std::string MessageLineText(const HeldNotice& held, const std::string& warning) {
  if (held.text.empty()) return warning;
  if (warning.empty() || warning == held.text) return held.text;
  return held.mark + " | " + warning;
}

HeldNotice StoreNotWritableNotice(int language) {
  return {TestScreenText(ScreenText::StoreNotWritable, language), TestScreenText(ScreenText::StoreNotWritableMark, language)};
}

HeldNotice NotSavedNotice(const std::string& text, int language) {
  return {text, TestScreenText(ScreenText::ResultNotSaved, language)};
}

HeldNotice CountLostNotice(const std::string& sampleNo, int language) {
  // The mark is the sample number as the header line shows it ("No.:" and the number).
  return {CountLostText(sampleNo, language), CaptionText(1544, language) + sampleNo};
}

HeldNotice SaveOverdueNotice(const std::string& sampleNo, int language, bool storeBusy) {
  return {storeBusy ? StoreBusySaveText(sampleNo, language) : SaveOverdueText(sampleNo, language),
          SaveOverdueMark(sampleNo, language)};
}

HeldNotice NotComputedNotice(int language) {
  return {NotComputedText(language),
          PickText(language, "无结果", "No result", "Sin resultado", "Pas de résultat", "Немає результату")};
}

std::string BreakNoticePath(const std::string& notice, size_t lineChars) {
  const size_t blank = notice.rfind(' ');
  if (blank == std::string::npos || blank + 1 >= notice.size() || notice[blank + 1] != '/') return notice;
  const std::string path = notice.substr(blank + 1);
  const size_t nameAt = path.rfind('/') + 1;
  std::string out = notice.substr(0, blank), line;
  // The folder, a component (with its '/') at a time: a line that would grow too long ends.
  for (size_t at = 0; at < nameAt;) {
    const size_t end = path.find('/', at) + 1;
    const std::string part = path.substr(at, end - at);
    if (!line.empty() && line.size() + part.size() > lineChars) {
      out += "\n" + line;
      line.clear();
    }
    line += part;
    at = end;
  }
  out += "\n" + line;
  return out + "\n" + path.substr(nameAt);
}

namespace {

constexpr unsigned kNoticeFormat = draw::kDtCenter | draw::kDtWordBreak | draw::kDtNoPrefix;

// The folders of `path` in order, each with the '/' after it ("/", "opt/", "PrintOut/").
std::vector<std::string> FoldersOf(const std::string& path) {
  std::vector<std::string> folders;
  for (size_t at = 0, end; (end = path.find('/', at)) != std::string::npos; at = end + 1)
    folders.push_back(path.substr(at, end + 1 - at));
  return folders;
}

}  // namespace

bool EndsInPath(const std::string& notice) {
  const size_t blank = notice.rfind(' ');
  return blank != std::string::npos && blank + 1 < notice.size() && notice[blank + 1] == '/';
}

std::string NoticeInRoom(draw::DC& dc, const std::string& notice, const draw::Font& font, int width, int height,
                         bool dropFolders, bool afterSentence, bool* fits) {
  const ui::Rect room(0, 0, width, height);
  if (!EndsInPath(notice)) {
    *fits = TextFits(dc, notice, font, room, kNoticeFormat);
    return notice;
  }
  const size_t blank = notice.rfind(' ');
  const std::string sentence = notice.substr(0, blank), path = notice.substr(blank + 1);
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::vector<std::string> folders = FoldersOf(path);
  const size_t n = folders.size();
  const int saved = dc.SaveDC();
  dc.SelectFont(font);
  // The height of `text` as the line lays it out in the room's width.
  const auto laidHeight = [&](const std::string& text) {
    ui::Rect r(0, 0, width, 0);
    dc.DrawText(text, &r, kNoticeFormat | draw::kDtCalcRect);
    return r.Height();
  };
  std::string text;
  *fits = false;
  // The path's start (its first folder, "/" for a path from the root) is never left out: what
  // is read is then a path, with "…/" for what lies between it and the file's name.
  const size_t mostDropped = dropFolders && n > 0 ? n - 1 : 0;
  for (size_t dropped = 0; dropped <= mostDropped && !*fits; ++dropped) {
    // The folders kept: as many from the start as from the end, the end one more; the start
    // alone when one is kept.
    const size_t kept = n - dropped;
    const size_t head = kept == 1 ? 1 : kept / 2, tail = kept - head;
    std::vector<std::string> parts(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(head));
    if (dropped > 0) parts.push_back("\xE2\x80\xA6/");  // "…/"
    parts.insert(parts.end(), folders.end() - static_cast<std::ptrdiff_t>(tail), folders.end());
    parts.push_back(name);
    text = sentence;
    std::string line;  // the path's line being filled, after the sentence's
    bool sentenceLine = afterSentence;
    for (const std::string& part : parts) {
      if (part.empty()) continue;  // a folder's path names no file
      // The path starts on the sentence's last line, a part at a time while that takes no
      // further line.
      if (sentenceLine) {
        const std::string joined = text + (text.size() == sentence.size() ? " " : "") + part;
        if (laidHeight(joined) == laidHeight(text)) {
          text = joined;
          continue;
        }
        sentenceLine = false;
      }
      // A line takes the next part while it stays inside the room's width.
      if (!line.empty() && dc.GetTextExtent(line + part).cx > width) {
        text += "\n" + line;
        line.clear();
      }
      line += part;
    }
    if (!line.empty()) text += "\n" + line;
    *fits = TextFits(dc, text, font, room, kNoticeFormat);
  }
  dc.RestoreDC(saved);
  return text;
}

namespace {

int Px(const draw::Font& font) { return std::abs(font.height); }

draw::Font OfSize(const draw::Font& font, int px) {
  draw::Font f = font;
  f.height = font.height < 0 ? -px : px;
  return f;
}

}  // namespace

ui::Rect MessageTextRoom(const ui::Rect& box, const draw::Font& font) {
  return box.Inflate(-std::max(3, Px(font) / 3), -std::max(1, Px(font) / 8));
}

draw::Font SmallestNoticeFont(const draw::Font& nominal) {
  return OfSize(nominal, std::min(Px(nominal), std::max(10, (Px(nominal) * 3 + 3) / 4)));
}

MessageLineFit FitMessageLine(draw::DC& dc, const std::string& text, const draw::Font& nominal,
                              const ui::Rect& rowPlace, int left, int bottom) {
  bool fits = false;
  const auto laidOut = [&](const ui::Rect& box, const draw::Font& font, bool dropFolders, bool afterSentence) {
    const ui::Rect room = MessageTextRoom(box, font);
    return NoticeInRoom(dc, text, font, room.Width(), room.Height(), dropFolders, afterSentence, &fits);
  };
  if (text.empty()) return {rowPlace, nominal, text};
  if (std::string shown = laidOut(rowPlace, nominal, false, false); fits) return {rowPlace, nominal, shown};
  const int smallest = Px(SmallestNoticeFont(nominal));
  ui::Rect down = rowPlace;
  down.bottom = std::max(rowPlace.bottom, bottom);
  ui::Rect wide = down;
  wide.left = std::min(rowPlace.left, left);
  // A file's whole path in any box and size before one with folders left out; on lines of its
  // own before one that starts on the sentence's last line.
  for (const bool dropFolders : {false, true})
    for (const bool afterSentence : {false, true})
      for (const ui::Rect& box : {down, wide})
        for (int px = Px(nominal); px >= smallest; --px)
          if (std::string shown = laidOut(box, OfSize(nominal, px), dropFolders, afterSentence); fits)
            return {box, OfSize(nominal, px), shown};
  return {wide, OfSize(nominal, smallest), laidOut(wide, OfSize(nominal, smallest), true, true)};
}

void CMessageLine::Place(const MessageLineFit& fit) {
  const bool moved = !(fit.place == GetRectInParent());
  const bool resized = !placed_ || !(fit.font == font_);
  if (!placed_) home_ = GetRectInParent();
  font_ = fit.font;
  placed_ = true;
  if (GetWindowText() != fit.text) {
    placing_ = true;
    SetWindowText(fit.text);
    placing_ = false;
  }
  if (moved) {
    MoveWindow(fit.place);
    BringWindowToTop();  // over the header and the labels it reaches into
  }
  if (moved || resized) Invalidate(true);
}

int CMessageLine::OnCreate() {
  ModifyStyle(ui::SS_TYPEMASK, ui::SS_OWNERDRAW);
  return ui::Static::OnCreate();
}

void CMessageLine::PreSubclassWindow() {
  ui::Static::PreSubclassWindow();
  ModifyStyle(ui::SS_TYPEMASK, ui::SS_OWNERDRAW);
}

void CMessageLine::OnSetText(const std::string& text) {
  if (!placing_) notice_ = text;
  ui::Static::OnSetText(text);
}

void CMessageLine::OnPaint(draw::DC& dc) {
  const ui::Rect rc = GetClientRect();
  if (const draw::Brush* brush = QueryCtlColor(dc, ui::CTLCOLOR_STATIC)) dc.FillRect(rc, *brush);
  const std::string text = GetWindowText();
  if (text.empty()) return;
  const draw::Font font = DrawnFont();
  const draw::Font old = dc.SelectFont(font);
  // The block of lines stands in the middle of the room, as a one-line text does in the row.
  ui::Rect room = MessageTextRoom(rc, font);
  ui::Rect block(0, 0, room.Width(), 0);
  dc.DrawText(text, &block, kNoticeFormat | draw::kDtCalcRect);
  room.top += std::max(0, (room.Height() - block.Height()) / 2);
  // Not clipped at the room: the lines fill it to its last row when the box was made to fit
  // them, and a descender's ink reaches a pixel past its line (the "g" of "again"); the box's
  // margin round the room takes it, and the box itself is the clip.
  dc.DrawText(text, &room, kNoticeFormat | draw::kDtNoClip);
  dc.SelectFont(old);
}

void PlaceMessageLine(CMessageLine* line, ui::Window* rowNeighbour, ui::Window* rowStart, ui::Window* below) {
  if (!line || !rowNeighbour || !rowStart || !below || !line->IsWindow()) return;
  std::unique_ptr<draw::DC> dc = line->GetDC();
  if (!dc) return;
  ui::Rect row = line->HomePlace();
  row.top = rowNeighbour->GetRectInParent().top;
  row.bottom = rowNeighbour->GetRectInParent().bottom;
  line->Place(FitMessageLine(*dc, line->Notice(), *line->GetFont(), row, rowStart->GetRectInParent().left,
                             below->GetRectInParent().top - 1));
}

}  // namespace measurement
