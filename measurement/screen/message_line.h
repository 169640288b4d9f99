#pragma once
// What the message line of a counting screen (the test screen, the control run screens) shows.
// A notice that a result was not kept, or that a sample gave none, is held: no lesser warning
// that follows (a reagent short, the aperture, the temperature, the analyzer not answering)
// replaces it; the warning is shown beside the notice's short mark instead, and clearing the
// warning shows the notice again. The screen lets go of the notice when the next count starts.
#include <string>

#include "platform/ui/draw/dc.h"
#include "platform/ui/types.h"

namespace ui {
class Window;
}

namespace measurement {

struct HeldNotice {
  std::string text;  // shown alone
  std::string mark;  // shown before a warning that joins it
};

std::string MessageLineText(const HeldNotice& held, const std::string& warning);

// The notice of a store that could not be opened or written: results are not kept.
HeldNotice StoreNotWritableNotice(int language);
// The notice of one result the store did not take, in the screen's words (`text`).
HeldNotice NotSavedNotice(const std::string& text, int language);
// The notice of a sample aspirated whose count was given up or stopped: its number, beside the
// warning that says why.
HeldNotice CountLostNotice(const std::string& sampleNo, int language);
// The notice of a sample without a result: the algorithm library could not be used.
HeldNotice NotComputedNotice(int language);

// A notice ending in a file's path ("… It was kept as /…/PrintOut/x.pdf") as the message line
// shows it: the path on lines of its own, its folder broken after a '/' wherever a line would
// pass `lineChars` characters and the file name on the last line, so that a line breaks only
// where a word ends and the whole path is read. Any other text is returned as it is.
std::string BreakNoticePath(const std::string& notice, size_t lineChars);

// Where the message line stands for `text`: its place in the top row (`rowPlace`), or, when the
// text does not fit there in `font` (centred, word-wrapped), the same width reaching down to
// `bottom`, over what lies below, until the text is short again.
ui::Rect MessageLinePlace(draw::DC& dc, const std::string& text, const draw::Font& font, const ui::Rect& rowPlace,
                          int bottom);

// About how many characters a line of `line` holds in its font (32 without a line to measure).
size_t MessageLineChars(ui::Window* line);
// Puts the message line `line` where its text is read whole (MessageLinePlace): its row is the
// row of `rowNeighbour`, and it may reach down to just above `below`.
void PlaceMessageLine(ui::Window* line, ui::Window* rowNeighbour, ui::Window* below);

}  // namespace measurement
