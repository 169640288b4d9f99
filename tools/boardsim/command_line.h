#pragma once
// The boardsim program's command line and its one-line commands: the options that set up the
// program, and the words that shape the board's answers (a flag "--word a:b:c" is the command
// "word a b c", so every setting is given either way). Plain functions, so a test can check
// what each flag does to the board.
#include <string>
#include <vector>

#include "tools/boardsim/board_model.h"

namespace boardsim {

// The usage text of --help.
extern const char* const kUsage;

struct CommandLine {
  BoardOptions board{50, 800, true, 1};  // a short answer after 50 ms, a count after 800 ms
  bool realTiming = false;
  int keyEvery = 0;  // seconds between count key presses; 0 none
  bool quiet = false;
  bool help = false;
  // Commands from the flags, in the order given, applied before the port exists; the reports the
  // board sends on its own (coupler, empty) once the program can read them.
  std::vector<std::vector<std::string>> commands;
};

// `args` without the program name. False with the reason on a flag or value not understood.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* why);

// Whether a command makes the board send frames of its own (key, coupler, empty, full): those go
// through the simulator, the others are settings of the model.
bool IsBoardReport(const std::vector<std::string>& words);

// Applies a setting command ("withhold 54 2", "delay 40 60000", "refuse 40 01 3") to the model;
// false with the reason when it is not a setting or its values are not understood.
bool ApplySetting(BoardModel& model, const std::vector<std::string>& words, std::string* why);

}  // namespace boardsim
