#pragma once
// The check boxes and radio buttons of a screen looked over with their siblings. Those of one
// parent standing in one row (same top) or one column (same left) read as one set: their
// captions are drawn in one text size, and a caption broken onto two lines among captions that
// stand on one reads as apart from them (as "QC" above "10" in a column of "QC 1" .. "QC 9").
#include <string>
#include <vector>

namespace ui {
class Window;
}

// One line per caption broken onto more lines than it is written on while a sibling of its row
// or column stands on one, or standing on more than one line as written (with a line break)
// while a sibling of its row stands on one (named once, with the first such sibling); and per
// pair of siblings of one row or column, of any height, whose captions are drawn at different
// sizes.
std::vector<std::string> CheckMarkCaptions(ui::Window* screen);
