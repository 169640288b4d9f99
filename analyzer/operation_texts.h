#pragma once
// What a screen shows while the board runs one of its longer operations ("Cleaning
// chambers,please wait..." ...), in the five languages (0 Chinese, 1 English, 2 Spanish,
// 3 French, 4 Ukrainian). The maintenance menu and the counting screens say the same.
#include <cstdint>
#include <string>

namespace analyzer {

// The text of AA `command` (drain, block-clear, back flush, prime all, clog removal, rinse);
// empty for another command.
std::string OperationProgressText(uint8_t command, int language);

}  // namespace analyzer
