// The program ended by the system (SIGTERM from a service manager or a logout, SIGINT from a
// terminal, SIGHUP from a terminal that hung up) ends as its Exit path does: it leaves every screen, saves and writes its shut-down
// row, and does not power the PC off.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "program_run.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using program_run::ProgramCopy;
using program_run::Sqlite;
using program_run::WaitEnd;

namespace {

// Waits until the program made its data store and ran its start-up, which ends in a message
// box about the missing board that waits for the operator.
::testing::AssertionResult StartUpHasRun(const ProgramCopy& program) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && !fs::exists(program.store()))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!fs::exists(program.store())) return ::testing::AssertionFailure() << "the program did not make its data store";
  std::this_thread::sleep_for(std::chrono::seconds(3));
  return ::testing::AssertionSuccess();
}

TEST(Termination, SigtermSigintAndSighupEndTheProgramAsItsExitDoes) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    ProgramCopy program;
    const pid_t pid = program_run::Start(program, {"--offscreen", "--seconds", "60"});
    ASSERT_GT(pid, 0);
    // The start-up has run before the signal comes. The program holds its store exclusively
    // while it runs, so the store is read only after it ended.
    ASSERT_TRUE(StartUpHasRun(program));
    ASSERT_EQ(kill(pid, sig), 0);
    EXPECT_EQ(WaitEnd(pid, 20), 0) << "ends by itself, with the exit code of a normal end";

    // The shut-down row: the last row of the system log, result "ended by the system" in the
    // store's language (the default store speaks Chinese or English).
    const std::string result = Sqlite(program.store(), "select Result from SysLog order by rowid desc limit 1");
    EXPECT_TRUE(result == "Ended by the system" || result == "程序被系统结束") << result;
    // The day the counters count is today's.
    char today[16];
    const time_t now = time(nullptr);
    strftime(today, sizeof today, "%Y-%m-%d", localtime(&now));
    EXPECT_EQ(Sqlite(program.store(), "select DateToday from Statistic"), today);
  }
}

// A run ended by --seconds is a clean end: its shut-down row is written, so the next start
// does not book the run as ended abnormally.
TEST(Termination, TimedRunEndsCleanly) {
  ProgramCopy program;
  for (int run = 0; run < 2; ++run) {
    const pid_t pid = program_run::Start(program, {"--offscreen", "--seconds", "6"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitEnd(pid, 40), 0) << "run " << run;
    const std::string event = Sqlite(program.store(), "select Event from SysLog order by rowid desc limit 1");
    EXPECT_TRUE(event == "Shut Down" || event == "关机") << "run " << run << ": " << event;
  }
  EXPECT_EQ(Sqlite(program.store(), "select count(*) from SysLog where Result in ('Abnormal', '异常')"), "0");
}

// The X server stops under the program in its window (as at a system shutdown), at the
// start-up's message box and with a SIGTERM at the same moment: the program ends within
// seconds, writes its shut-down row and leaves no thread behind that keeps it.
TEST(Termination, TheDisplayGoingAwayEndsTheProgram) {
  if (!support::HaveXvfb()) GTEST_SKIP() << "Xvfb not installed";
  for (bool withSignal : {false, true}) {
    SCOPED_TRACE(withSignal ? "with SIGTERM" : "display alone");
    support::Xvfb x(640, 480);
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    ProgramCopy program;
    const pid_t pid = program_run::Start(program, {"--seconds", "120"}, x.display());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(StartUpHasRun(program));
    x.Stop();
    if (withSignal) kill(pid, SIGTERM);
    const int code = WaitEnd(pid, 20);
    EXPECT_NE(code, -1) << "still running 20 s after its display went";
    EXPECT_EQ(code, 0) << "ends through its own orderly path";
    const std::string result = Sqlite(program.store(), "select Result from SysLog order by rowid desc limit 1");
    EXPECT_TRUE(result == "Ended by the system" || result == "程序被系统结束") << result;
  }
}

// The note of the count in progress as the program wrote it: its keys and values ("" when none).
std::map<std::string, std::string> ReadNote(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> keys;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// The program ends in an orderly way while the board counts a sample (it was aspirated, the LIS
// asked for its order): the count's note stays, and the next start names the sample in the
// system log, as after a kill.
TEST(Termination, ACountCutOffByTheProgramsEndIsNamedAtTheNextStart) {
  struct Ending {
    const char* name;
    bool onDisplay;  // runs under an X server of its own, which the ending stops
  } endings[] = {{"SIGTERM", false}, {"the display gone", true}};
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    if (e.onDisplay && !support::HaveXvfb()) {
      std::printf("the display's ending skipped: Xvfb not installed\n");
      continue;
    }
    ProgramCopy program;
    const std::string notePath = program.file("CountInProgress.txt");
    // A board whose counts take seconds, as a real one's do.
    program_run::BoardSim board({"--quiet", "--count-delay", "6000"});
    program_run::PrinterSim printer;
    ASSERT_FALSE(board.device().empty());
    ASSERT_FALSE(printer.device().empty());
    std::unique_ptr<support::Xvfb> x;
    if (e.onDisplay) {
      x = std::make_unique<support::Xvfb>(640, 480);
      ASSERT_FALSE(x->display().empty()) << "Xvfb did not start";
    }
    pid_t pid = program_run::Start(program, {"--seconds", "300"}, x ? x->display() : "", board.device(),
                                   printer.device());
    ASSERT_GT(pid, 0);
    // A run a failed check leaves behind is ended with the test.
    struct Reaper {
      pid_t& pid;
      ~Reaper() {
        if (pid > 0) WaitEnd(pid, 0);
      }
    } reaper{pid};
    // The count key is pressed until a count runs (the start-up takes its time first).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(notePath) && std::chrono::steady_clock::now() < deadline) {
      board.PressCountKey();
      for (int i = 0; i < 30 && !fs::exists(notePath); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(fs::exists(notePath)) << "no count started";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the note's write is whole
    const std::string note = support::FileBytes(notePath);
    if (e.onDisplay) {
      x->Stop();
    } else {
      ASSERT_EQ(kill(pid, SIGTERM), 0);
    }
    const int code = WaitEnd(pid, 30);
    pid = -1;
    ASSERT_EQ(code, 0) << "ends through its own orderly path";
    EXPECT_EQ(support::FileBytes(notePath), note) << "the note of the count cut off is kept";
    const std::map<std::string, std::string> keys = ReadNote(notePath);
    ASSERT_EQ(keys.count("SampleNo"), 1u) << note;
    EXPECT_EQ(Sqlite(program.store(), "select count(*) from Person where SampleNo='" + keys.at("SampleNo") +
                                          "' and coalesce(WBC,'')<>''"),
              "0")
        << "the count stored no result";

    // The next start, in English, names the sample (its log line tells when) and keeps the
    // note until the operator has answered the test screen's box: ended before that, it leaves
    // the note for the start after.
    const std::string expected = "Sample " + keys.at("SampleNo") + " (count started " + keys.at("TestDate") + " " +
                                 keys.at("TestTime") +
                                 "): its result may have been shown but was not kept; count it again";
    Sqlite(program.store(), "update SysSetting set SLanguage=1");
    const std::string logPath = program.file("debug-second-start.log");
    setenv("QUORVEX_DEBUG_LOG", logPath.c_str(), 1);
    pid = program_run::Start(program, {"--offscreen", "--seconds", "120"}, "", board.device(), printer.device());
    unsetenv("QUORVEX_DEBUG_LOG");
    ASSERT_GT(pid, 0);
    const auto named = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (support::FileBytes(logPath).find(expected) == std::string::npos && std::chrono::steady_clock::now() < named)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(support::FileBytes(logPath).find(expected), std::string::npos) << "the next start did not name it";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const int second = WaitEnd(pid, 30);
    pid = -1;
    ASSERT_EQ(second, 0);
    EXPECT_EQ(support::FileBytes(notePath), note) << "the note of a loss no operator has seen is kept";
    EXPECT_EQ(Sqlite(program.store(), "select Event || '|' || Result from SysLog where Result like 'Sample %'"),
              "Sample test|" + expected);
  }
}

}  // namespace
