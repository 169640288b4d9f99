#pragma once
// What the operator sees of a screen's controls: every visible control that shows text leaves
// ink in its own rectangle on the screen's picture (a label its letters, a button, field or list
// its face), so that a control the window manager never drew (an area erased over it after it was
// painted) is found from the picture, not from the control's state.
#include <string>
#include <vector>

#include "platform/ui/draw/bitmap.h"

namespace ui {
class Window;
}

// One line per visible control of `screen` showing text whose part on the display in `shot` is
// one colour: a label (static) where its letters are laid out, any other control over its
// rectangle. Controls under another top-level window are left out. Run on the UI thread.
std::vector<std::string> CheckInk(ui::Window* screen, const draw::Bitmap& shot);

// Gives one label of each row or column of labels of `screen` (statics of one font and parent in
// one row or column) a long text without blanks, a name or a value too long for its room at its
// font, so that the group is drawn in a smaller size. Returns how many labels it changed. Run on
// the UI thread.
int LengthenLabelGroups(ui::Window* screen);
