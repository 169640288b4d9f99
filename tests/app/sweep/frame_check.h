#pragma once
// The group frames of a screen looked over with what lies on them: the inked text of a label, or
// the box of a check box, radio button, push button, edit box, combo box or list (each paints its
// whole box), lies wholly inside a visible group frame, clear of its lines, or wholly outside it,
// never across a line nor on the frame's caption; and the frame's caption ends before the
// frame's right line.
#include <string>
#include <vector>

#include "platform/ui/draw/geometry.h"

namespace ui {
class Window;
}

// Where a group frame draws itself, in screen coordinates.
struct GroupFrameLines {
  draw::Rect outline;  // the outer edge of its lines
  int line = 0;        // the lines' width, inward from the outline
  draw::Rect caption;  // the caption's letters; empty without a caption
};

// The lines and caption of `frame` (a button of the group-box kind, plain or skinned) as it
// paints them.
GroupFrameLines FrameLinesOf(ui::Window* frame);

// One line per control whose text or box crosses a group frame's line, lies partly inside and
// partly outside it or on its caption, and per frame whose caption runs past its right line.
std::vector<std::string> CheckGroupFrames(ui::Window* screen);
