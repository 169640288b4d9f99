// boardsim: stands in for the analyzer's front-end board on a pseudo-terminal.
//
// Prints "boardsim: /dev/pts/N" as its first line, then serves until it is killed. Point the
// program at it with QUORVEX_COM4=/dev/pts/N. Commands on standard input (one a line) and the
// same words as options (--word value) steer it; SIGUSR1 presses the count key.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <poll.h>
#include <vector>

#include "analyzer/frame.h"
#include "tools/boardsim/command_line.h"
#include "tools/boardsim/simulator.h"

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_keys{0};

void OnStop(int) { g_stop = true; }
void OnKey(int) { g_keys.fetch_add(1); }

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 24 && bytes.size() > 28) {
      std::snprintf(b, sizeof b, "...");
      s += b;
      i = bytes.size() - 4;
    }
    std::snprintf(b, sizeof b, "%02X ", bytes[i]);
    s += b;
  }
  return s;
}

// Applies one command ("withhold 54 2"): the board's own reports through the simulator, the
// settings on its model; false with a reason when it is not understood.
bool Apply(boardsim::Simulator& sim, const std::vector<std::string>& w, std::string* why) {
  if (w.empty()) return true;
  const std::string& c = w[0];
  if (c == "quit") {
    g_stop = true;
  } else if (c == "key") {
    sim.PressCountKey();
  } else if (c == "coupler" && w.size() > 1) {
    sim.ReportCouplerFault(static_cast<uint8_t>(std::strtol(w[1].c_str(), nullptr, 10)));
  } else if (c == "report" && (w.size() == 3 || w.size() == 4)) {
    // A frame of the board's own, such as a fault report (report DD 61), at once, ahead of what
    // the board still has to send.
    long v[3] = {0, 0, 0};
    for (size_t i = 1; i < w.size(); ++i) {
      char* end = nullptr;
      v[i - 1] = std::strtol(w[i].c_str(), &end, 16);
      if (end == w[i].c_str() || *end != '\0' || v[i - 1] < 0 || v[i - 1] > 0xFF)
        return *why = "not a hex byte: " + w[i], false;
    }
    const analyzer::CommandFrame f = analyzer::BuildCommandFrame(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                                                                 static_cast<uint8_t>(v[2]));
    sim.SendRawNow(std::vector<uint8_t>(f.begin(), f.end()));
  } else if ((c == "empty" || c == "full") && w.size() > 1) {
    boardsim::Reagent r;
    if (!boardsim::ReagentFromName(w[1], &r)) return *why = "unknown reagent " + w[1], false;
    sim.SetBottleEmpty(r, c == "empty");
  } else if (boardsim::IsBoardReport(w)) {
    *why = "missing value for " + c;
    return false;
  } else {
    bool ok = false;
    sim.WithModel([&](boardsim::BoardModel& m) { ok = boardsim::ApplySetting(m, w, why); });
    return ok;
  }
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  boardsim::CommandLine line;
  std::string why;
  if (!boardsim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &line, &why)) {
    std::fprintf(stderr, "boardsim: %s (boardsim --help lists the flags)\n", why.c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(boardsim::kUsage, stdout);
    return 0;
  }
  boardsim::SimulatorOptions options;
  options.board = line.board;
  const int keyEvery = line.keyEvery;
  const bool quiet = line.quiet;
  if (!quiet) {
    options.trace = [](bool received, const std::vector<uint8_t>& bytes) {
      std::printf("%s %s\n", received ? "<-" : "->", Hex(bytes).c_str());
      std::fflush(stdout);
    };
  }

  boardsim::Simulator sim(options);
  if (line.realTiming) sim.SetRealTiming();
  // Settings that shape the board's answers are applied before the port exists; reports the
  // board sends on its own (coupler, empty bottle) go out once the program can read them.
  std::vector<std::vector<std::string>> reports;
  for (const auto& c : line.commands) {
    if (boardsim::IsBoardReport(c)) {
      reports.push_back(c);
      continue;
    }
    if (!Apply(sim, c, &why)) {
      std::fprintf(stderr, "boardsim: %s\n", why.c_str());
      return 2;
    }
  }
  const serial::Status s = sim.Start();
  if (!s) {
    std::fprintf(stderr, "boardsim: cannot create a pseudo-terminal: %s\n", s.text.c_str());
    return 1;
  }
  std::printf("boardsim: %s\n", sim.DevicePath().c_str());
  std::fflush(stdout);

  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  std::signal(SIGUSR1, OnKey);
  for (const auto& c : reports) {
    if (!Apply(sim, c, &why)) std::fprintf(stderr, "boardsim: %s\n", why.c_str());
  }

  auto lastKey = std::chrono::steady_clock::now();
  std::string input;
  bool stdinOpen = true;
  while (!g_stop) {
    for (int k = g_keys.exchange(0); k > 0; --k) sim.PressCountKey();
    if (keyEvery > 0 && std::chrono::steady_clock::now() - lastKey >= std::chrono::seconds(keyEvery)) {
      lastKey = std::chrono::steady_clock::now();
      sim.PressCountKey();
    }
    if (!stdinOpen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      stdinOpen = false;  // standard input closed: keep serving
      continue;
    }
    input.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = input.find('\n')) != std::string::npos;) {
      const std::string one = input.substr(0, nl);
      input.erase(0, nl + 1);
      if (!Apply(sim, Words(one), &why)) std::fprintf(stderr, "boardsim: %s\n", why.c_str());
    }
  }
  sim.Stop();
  return 0;
}
