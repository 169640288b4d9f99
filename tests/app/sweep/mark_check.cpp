#include "mark_check.h"

#include <cstdlib>

#include "label_check.h"
#include "platform/ui/window.h"

namespace {

// A check box or radio button with a caption, as it drew it last.
struct Mark {
  ui::Window* control = nullptr;
  ui::Rect box;       // screen coordinates
  draw::Font font;    // the caption's, after fitting
  int lines = 0;      // the caption's lines
  int written = 1;    // its lines as written (a line break in the text starts one)
};

bool AsMark(ui::Window* w, Mark& out) {
  ui::Rect room;
  if (!MarkCaption(w, &room, &out.font) || out.font.height == 0) return false;
  const std::string caption = w->GetWindowText();
  out.control = w;
  out.box = w->GetWindowRect();
  out.lines = TextLines(caption, out.font, room.Width());
  for (char c : caption)
    if (c == '\n') ++out.written;
  return true;
}

// "row" or "column" when the two stand so in one parent, else null.
const char* Line(const Mark& a, const Mark& b) {
  if (a.control->GetParent() != b.control->GetParent()) return nullptr;
  if (a.box.top == b.box.top) return "row";
  if (a.box.left == b.box.left) return "column";
  return nullptr;
}

}  // namespace

std::vector<std::string> CheckMarkCaptions(ui::Window* screen) {
  std::vector<Mark> marks;
  for (ui::Window* w : VisibleControls(screen)) {
    Mark m;
    if (AsMark(w, m)) marks.push_back(m);
  }
  std::vector<std::string> out;
  for (const Mark& a : marks) {
    const bool broken = a.lines > a.written;
    if (!broken && a.lines <= 1) continue;
    for (const Mark& b : marks) {
      const char* line = &a == &b ? nullptr : Line(a, b);
      if (!line || b.lines != 1) continue;
      // A caption written on two lines may stand in a column of one-line ones, not in their row:
      // beside them it reads apart however its lines came about.
      if (!broken && std::string(line) != "row") continue;
      out.push_back("the caption of " + DescribeControl(a.control) + (broken ? " is broken onto " : " is written on ") +
                    std::to_string(a.lines) + " lines while that of " + DescribeControl(b.control) + " of its " + line +
                    " stands on one");
      break;
    }
  }
  for (size_t i = 0; i < marks.size(); ++i)
    for (size_t j = i + 1; j < marks.size(); ++j) {
      const Mark &a = marks[i], &b = marks[j];
      const char* line = Line(a, b);
      if (!line) continue;
      const int ha = std::abs(a.font.height), hb = std::abs(b.font.height);
      if (ha != hb)
        out.push_back("the captions of " + DescribeControl(a.control) + " and " + DescribeControl(b.control) +
                      " of one " + line + " are drawn at " + std::to_string(ha) + " and " + std::to_string(hb) + " px");
    }
  return out;
}
