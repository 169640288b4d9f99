#pragma once
// Labels drawn on a box of their own. A static whose background is filled in a colour told apart
// from what its parent paints round it (a caption cell, a read-out cell) shows the edge of that box; its
// letters running up to the edge, or cut by it, on the side where another control shows text in
// the same row read as one with that control's text, whatever the gap between the two boxes. Such
// a label keeps at least a blank's width (the blank between two words in the font it drew its text
// in, as the blank rule of label_check.h measures it) of its own colour between its inked letters
// and that side of its box.
#include <string>
#include <vector>

#include "platform/ui/draw/bitmap.h"

namespace ui {
class Window;
}

// One line per label and side found so among the visible controls of `screen`. The fill is the
// colour the label paints its box with (its own colour, or the brush its parent answers the
// label's colour query with); what is round it and where the letters are inked are read from
// `shot`, the screen's picture.
std::vector<std::string> CheckFilledLabels(ui::Window* screen, const draw::Bitmap& shot);
