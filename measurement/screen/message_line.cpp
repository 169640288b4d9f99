#include "measurement/screen/message_line.h"

#include <algorithm>
#include <memory>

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

ui::Rect MessageLinePlace(draw::DC& dc, const std::string& text, const draw::Font& font, const ui::Rect& rowPlace,
                          int bottom) {
  const ui::Rect room(0, 0, rowPlace.Width(), rowPlace.Height());
  if (bottom <= rowPlace.bottom || TextFits(dc, text, font, room, draw::kDtCenter | draw::kDtWordBreak))
    return rowPlace;
  ui::Rect grown = rowPlace;
  grown.bottom = bottom;
  return grown;
}

size_t MessageLineChars(ui::Window* line) {
  std::unique_ptr<draw::DC> dc = line ? line->GetDC() : nullptr;
  if (!dc) return 32;
  dc->SelectFont(*line->GetFont());
  const int alphabet = dc->GetTextExtent("abcdefghijklmnopqrstuvwxyz").cx;
  if (alphabet <= 0) return 32;
  return static_cast<size_t>(std::max(16, line->GetClientRect().Width() * 26 / alphabet));
}

void PlaceMessageLine(ui::Window* line, ui::Window* rowNeighbour, ui::Window* below) {
  if (!line || !rowNeighbour || !below) return;
  std::unique_ptr<draw::DC> dc = line->GetDC();
  if (!dc) return;
  ui::Rect own = line->GetRectInParent();
  own.top = rowNeighbour->GetRectInParent().top;
  own.bottom = rowNeighbour->GetRectInParent().bottom;
  const ui::Rect place =
      MessageLinePlace(*dc, line->GetWindowText(), *line->GetFont(), own, below->GetRectInParent().top - 1);
  if (place == line->GetRectInParent()) return;
  line->MoveWindow(place);
  line->BringWindowToTop();  // over the header it reaches into
}

}  // namespace measurement
