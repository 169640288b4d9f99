/*
 * Starts the built program and its board and printer simulators as child processes for the
 * end-to-end tests, and reads the program's store back through the sqlite3 command. ProgramCopy
 * fills a scratch folder and holds a loopback port for its LIS link. Start forks and sets the
 * environment that picks the UI backend, the serial devices, the runtime folder and the user, then
 * execs the copy. WaitFor and WaitEnd poll every 50 ms against a steady-clock deadline, and
 * WaitEnd kills and reaps a process still running at it.
 */
#include "program_run.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sys/profile.h"

namespace fs = std::filesystem;

namespace program_run {

ProgramCopy::ProgramCopy() : folder_("quorvex_program", false) {
  const fs::path from = QUORVEX_PROGRAM_DIR;
  // copy_file without an error code throws when a file is missing, so a folder lacking either file
  // fails the construction.
  for (const char* name : {"Quorvex", "Setting.ini"}) fs::copy_file(from / name, folder_.path() / name);
  // The algorithm library is linked, not copied: the program uses no library file changed within
  // the last 30 s (it may still be being written), so a start-up blank counted that soon after a
  // copy would be refused. The built one has settled since the build.
  fs::create_symlink(from / "libZentil.so", folder_.path() / "libZentil.so");
  for (const char* dir : {"ProduceInfo", "skin", "Picture"})
    if (fs::exists(from / dir)) fs::copy(from / dir, folder_.path() / dir, fs::copy_options::recursive);
  // The zeroed port asks the kernel for any free loopback port; getsockname then reads back which
  // one it gave.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  lisPort_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The socket is bound but never listened on, so the program's connections to that port are
  // refused while the test holds it.
  if (lisPort_ < 0 || ::bind(lisPort_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(lisPort_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // When bind fails after socket succeeded, lisPort_ stays open and the destructor still closes
    // it.
    ADD_FAILURE() << "no loopback port to hold for the program copy's LIS link: " << std::strerror(errno);
    return;
  }
  std::string error;
  if (!sys::ProfileWriteString("LIS", "PORT", std::to_string(ntohs(a.sin_port)).c_str(), file("Setting.ini"), &error))
    ADD_FAILURE() << "the program copy's Setting.ini: " << error;
}

ProgramCopy::~ProgramCopy() {
  if (lisPort_ >= 0) ::close(lisPort_);
}

std::string Sqlite(const std::string& db, const std::string& sql) {
  // The path goes in single quotes and the SQL in double quotes; stderr is discarded, so a failing
  // command yields "".
  std::string cmd = "sqlite3 '" + db + "' \"" + sql + "\" 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

Simulator::Simulator(const std::string& program, const std::vector<std::string>& flags) {
  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  // In the child the pipe's write end becomes stdout, so the simulator's output reaches the
  // parent.
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    const std::string exe = std::string(QUORVEX_PROGRAM_DIR) + "/" + program;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& f : flags) argv.push_back(const_cast<char*>(f.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // _exit skips the parent's destructors and test teardown when execv fails.
    _exit(127);
  }
  close(out[1]);
  // Its first line names the pseudo-terminal.
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;
  close(out[0]);
  const size_t at = line.find("/dev/pts/");
  if (at != std::string::npos) {
    // 9 is the length of "/dev/pts/"; e.g. "... /dev/pts/7\n" gives "/dev/pts/7". With no such
    // text device_ stays empty.
    size_t end = at + 9;
    while (end < line.size() && isdigit(static_cast<unsigned char>(line[end]))) ++end;
    device_ = line.substr(at, end - at);
  }
}

Simulator::~Simulator() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Blocks until the process is reaped, so no zombie outlives the object.
    waitpid(pid_, nullptr, 0);
  }
}

void BoardSim::PressCountKey() const {
  if (pid_ > 0) kill(pid_, SIGUSR1);
}

pid_t Start(const ProgramCopy& program, const std::vector<std::string>& args, const std::string& display,
            const std::string& board, const std::string& printer, const StartedAs& as) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (display.empty()) {
      setenv("QUORVEX_UI_BACKEND", "offscreen", 1);
      unsetenv("DISPLAY");
    } else {
      setenv("QUORVEX_UI_BACKEND", "sdl", 1);
      setenv("DISPLAY", display.c_str(), 1);
    }
    // An empty device name becomes /dev/null for that port.
    setenv("QUORVEX_COM4", board.empty() ? "/dev/null" : board.c_str(), 1);
    setenv("QUORVEX_COM3", printer.empty() ? "/dev/null" : printer.c_str(), 1);
    unsetenv("QUORVEX_INSTRUMENT_PC");
    // Its own single-instance lock: a Quorvex running on this machine must not turn it away.
    setenv("XDG_RUNTIME_DIR", as.runtimeFolder.empty() ? program.folder().c_str() : as.runtimeFolder.c_str(), 1);
    if (!as.debugLog.empty()) setenv("QUORVEX_DEBUG_LOG", as.debugLog.c_str(), 1);
    if (as.umask >= 0) umask(static_cast<mode_t>(as.umask));
    // Groups and gid are dropped before setuid, since afterwards the process could no longer
    // change them; 126 tells these failures from an exec failure's 127.
    if (as.gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(as.gid)) != 0)) _exit(126);
    if (as.uid >= 0 && setuid(static_cast<uid_t>(as.uid)) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("Quorvex"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.exe().c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    // done is checked first, so a condition already holding returns true even with seconds 0.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

int WaitEnd(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // With seconds 0 the loop never runs and the process is killed at once.
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // E.g. a process ended by SIGTERM (15) gives 143.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace program_run
