#pragma once
// What reads or replaces the raw-data pair from a screen (a backup, a restore, emptying the
// pair, a stored result's histograms) first lets the rewrites queued after deletes end. The
// screen stays painted meanwhile, under the busy pop-up that says what it waits for.
#include <string>

namespace ui {
class Window;
}

namespace analyzer {

// "Removing the data of the deleted results" in the language.
std::string RawRewriteWaitText(int language);

// What the operator is told when an operation of a screen is refused because the raw-data files
// stayed busy past kRawScreenWaitMs (analyzer/raw_test_data.h): the program's disk does not
// answer, and nothing was changed.
std::string RawFilesSilentText(int language);

// Returns when no rewrite is queued or running; while one is, the busy pop-up stands over
// `owner` (the active screen when null).
void FinishRawRewritesShown(ui::Window* owner);

}  // namespace analyzer
