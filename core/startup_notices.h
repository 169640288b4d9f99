#pragma once
// What the start-up found that the operator must hear of but that no screen of the start-up
// can show at once (a step that ran on a worker, or ahead of the screens): kept here, in the
// operator's language, and shown in a box once the start-up screen has ended. Any thread.
#include <string>
#include <vector>

void TellAtStartupEnd(const std::string& text);
// The texts kept since the last call, in their order; empty when there are none.
std::vector<std::string> TakeStartupNotices();
