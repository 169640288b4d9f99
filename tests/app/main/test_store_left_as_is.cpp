// The built program on a store it wrote itself, with one page of it then damaged (as a failing
// disk leaves it): the next start says so and, ended by its --seconds or by a termination signal,
// leaves every file of the store as it was: no start-up or shut-down row, no upgrade, no purge.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "program_run.h"
#include "tests/support/store_damage.h"

using program_run::ProgramCopy;
using program_run::Sqlite;
using program_run::WaitEnd;
using program_run::WaitFor;

namespace {

TEST(StoreLeftAsItIs, ARealProgramsStoreWithADamagedPageIsToldAndLeftAsItIs) {
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "ended by SIGTERM" : "ended by its seconds");
    ProgramCopy program;
    // The first run makes the store and writes its rows, and ends cleanly.
    pid_t pid = program_run::Start(program, {"--offscreen", "--seconds", "6"});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitEnd(pid, 60), 0);
    ASSERT_NE(Sqlite(program.store(), "select count(*) from SysLog"), "0");
    ASSERT_TRUE(support::DamageTablePage(program.store(), "SysLog"));
    const auto before = support::StoreFiles(program.store());

    const std::string log = program.file("debug.txt");
    pid = program_run::Start(program, {"--offscreen", "--seconds", bySignal ? "120" : "8"}, "", "", "",
                             {.debugLog = log});
    ASSERT_GT(pid, 0);
    // The operator is told (the log line is the English of the box) before anything else.
    EXPECT_TRUE(WaitFor(
        [&] { return support::FileBytes(log).find("The data store Vantorium.mdb is damaged") != std::string::npos; },
        60))
        << support::FileBytes(log);
    if (bySignal) {
      // Long enough for the start-up to have run its store work, had it been let.
      std::this_thread::sleep_for(std::chrono::seconds(3));
      kill(pid, SIGTERM);
    }
    EXPECT_EQ(WaitEnd(pid, 60), 0);
    EXPECT_EQ(support::StoreFiles(program.store()), before);
  }
}

}  // namespace
