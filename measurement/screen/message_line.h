#pragma once
// What the message line of a counting screen (the test screen, the control run screens) shows.
// A notice that a result was not kept, or that a sample gave none, is held: no lesser warning
// that follows (a reagent short, the aperture, the temperature, the analyzer not answering)
// replaces it; the warning is shown beside the notice's short mark instead, and clearing the
// warning shows the notice again. The screen lets go of the notice when the next count starts.
#include <string>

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

}  // namespace measurement
