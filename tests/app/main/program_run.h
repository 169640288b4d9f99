#pragma once
// Runs the built program from a copy of its folder, as a laboratory would start it.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_folder.h"

namespace program_run {

// A copy of the built program folder without its data store, trace files or raw data (its
// algorithm library a link to the built one). Its LIS link names a loopback port the copy holds
// without listening on it: the program's attempts are refused, as where no LIS serves, and never
// reach another program's port (the run command's LIS simulator on 5100, a laboratory's LIS).
class ProgramCopy {
 public:
  ProgramCopy();
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;
  std::string exe() const { return folder_.file("Quorvex"); }
  std::string store() const { return folder_.file("Vantorium.mdb"); }
  std::string file(const std::string& name) const { return folder_.file(name); }
  std::string folder() const { return folder_.path().string(); }

 private:
  support::ScratchProgramFolder folder_;
  int lisPort_ = -1;  // the socket bound to the port the copy's LIS link names
};

// Output of an sqlite3 command on the store (trailing newline removed; "" on failure).
std::string Sqlite(const std::string& db, const std::string& sql);

// A simulator of the build folder (boardsim, printersim) on a pseudo-terminal, started with the
// given flags; ended with the object.
class Simulator {
 public:
  Simulator(const std::string& program, const std::vector<std::string>& flags);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
  const std::string& device() const { return device_; }

 protected:
  pid_t pid_ = -1;

 private:
  std::string device_;
};

// The board simulator, started with the given flags (e.g. --silent).
class BoardSim : public Simulator {
 public:
  explicit BoardSim(const std::vector<std::string>& flags) : Simulator("boardsim", flags) {}
  // Presses the analyzer's count key once (the simulator's SIGUSR1).
  void PressCountKey() const;
};

// The thermal-printer simulator.
class PrinterSim : public Simulator {
 public:
  PrinterSim() : Simulator("printersim", {}) {}
};

// Who starts the program, and in which session: a user and group id (-1: this process's), a umask
// (-1: this process's), the session's runtime folder (empty: the program folder) and a file for
// its log lines (empty: none).
struct StartedAs {
  int uid = -1;
  int gid = -1;
  int umask = -1;
  std::string runtimeFolder;
  std::string debugLog;
};

// Starts the program with its own single-instance lock, the board on `board` and the printer on
// `printer` (empty: /dev/null); `display` empty runs it offscreen. Returns its pid.
pid_t Start(const ProgramCopy& program, const std::vector<std::string>& args, const std::string& display = "",
            const std::string& board = "", const std::string& printer = "", const StartedAs& as = {});

// Waits (up to a generous limit, which only a fault reaches) until `done` holds; false when the
// limit passed first.
bool WaitFor(const std::function<bool()>& done, int seconds);

// Waits for the process to end and returns its exit code (128 + signal when killed); -1 when it
// has not ended within `seconds` (it is then killed).
int WaitEnd(pid_t pid, int seconds);

}  // namespace program_run
