// Two programs on one program folder, each a real process: the first started under a umask that
// keeps what it makes to itself (077), the second by another user, or by the same user from
// another session. The second is turned away, whoever it is, and however it is ended while it
// says so (a termination signal, its --seconds, its display gone) it leaves the first program's
// folder as it was: the count note, the lock, the store's system log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "program_run.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using program_run::ProgramCopy;
using program_run::Sqlite;
using program_run::WaitEnd;
using program_run::WaitFor;

namespace {

constexpr int kNobody = 65534;

// A runtime folder of a session of its own, owned by the user that runs in it.
struct Session {
  explicit Session(int uid) {
    char name[] = "/tmp/quorvex_session_XXXXXX";
    path = mkdtemp(name) ? name : "";
    if (uid >= 0 && chown(path.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid)) != 0) path.clear();
  }
  ~Session() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

TEST(StoreLock, ASecondProgramOfAnotherUserOrSessionIsTurnedAwayAndWritesNothing) {
  if (getuid() != 0) GTEST_SKIP() << "needs to start a program as another user";
  const std::string note =
      "Quorvex count in progress\nversion=1\nSampleNo=12\nTestDate=2026-12-09\nTestTime=08:15:30\n";
  enum class Ending { kSeconds, kSigterm, kDisplayGone };
  struct Case {
    const char* name;
    int uid;  // the second program's user (-1: the first's)
    Ending ending;
  } cases[] = {
      {"another user, its seconds over", kNobody, Ending::kSeconds},
      {"another user, SIGTERM", kNobody, Ending::kSigterm},
      {"the same user from another session, SIGTERM", -1, Ending::kSigterm},
      {"the same user from another session, its seconds over", -1, Ending::kSeconds},
      {"the same user from another session, the display gone", -1, Ending::kDisplayGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ending == Ending::kDisplayGone && !support::HaveXvfb()) {
      std::printf("the display's ending skipped: Xvfb not installed\n");
      continue;
    }
    ProgramCopy program;
    // A program folder the laboratory's users share.
    ASSERT_EQ(chmod(program.folder().c_str(), 0777), 0);
    const std::string lock = program.file("Vantorium.lock");

    // The first program, under umask 077: it holds the lock once its process id is in the file,
    // and notes its operator's language there once its start-up has read it.
    program_run::StartedAs firstAs;
    firstAs.umask = 077;
    pid_t first = program_run::Start(program, {"--offscreen", "--seconds", "300"}, "", "", "", firstAs);
    ASSERT_GT(first, 0);
    struct Reaper {
      pid_t& pid;
      ~Reaper() {
        if (pid > 0) WaitEnd(pid, 0);
      }
    } reapFirst{first};
    ASSERT_TRUE(WaitFor([&] { return support::FileBytes(lock).rfind(std::to_string(first) + "\nlanguage=", 0) == 0; },
                        60))
        << support::FileBytes(lock);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(program.store()); }, 60));
    const std::string held = support::FileBytes(lock);
    struct stat st;
    ASSERT_EQ(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0444, 0444u) << "the lock file is readable by every user";
    // Its count in progress, noted as the program notes it under that umask.
    std::ofstream(program.file("CountInProgress.txt"), std::ios::binary) << note;
    ASSERT_EQ(chmod(program.file("CountInProgress.txt").c_str(), 0600), 0);

    // The second program.
    Session session(c.uid);
    ASSERT_FALSE(session.path.empty());
    const std::string log = session.path + "/debug.log";
    std::unique_ptr<support::Xvfb> x;
    if (c.ending == Ending::kDisplayGone) {
      x = std::make_unique<support::Xvfb>(640, 480);
      ASSERT_FALSE(x->display().empty()) << "Xvfb did not start";
    }
    std::vector<std::string> args = {"--seconds", c.ending == Ending::kSeconds ? "3" : "300"};
    if (!x) args.insert(args.begin(), "--offscreen");
    pid_t second = program_run::Start(program, args, x ? x->display() : "", "", "",
                                      {.uid = c.uid, .gid = c.uid, .umask = 077, .runtimeFolder = session.path,
                                       .debugLog = log});
    ASSERT_GT(second, 0);
    Reaper reapSecond{second};
    // It says why it ends (the box waits for the operator) before it is ended.
    ASSERT_TRUE(WaitFor([&] { return support::FileBytes(log).find("another program uses the data of") != std::string::npos; },
                        60))
        << support::FileBytes(log);
    if (c.ending == Ending::kSigterm) {
      ASSERT_EQ(kill(second, SIGTERM), 0);
    }
    if (c.ending == Ending::kDisplayGone) x->Stop();
    EXPECT_EQ(WaitEnd(second, 30), 0);
    second = -1;

    // The first program's folder as it was: its note, its lock, no end booked in its store.
    EXPECT_EQ(support::FileBytes(program.file("CountInProgress.txt")), note);
    EXPECT_EQ(support::FileBytes(lock), held);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first program runs on";
    EXPECT_EQ(Sqlite(program.store(), "select count(*) from SysLog where Event in ('Shut Down', '关机')"), "0");
    EXPECT_EQ(support::FileBytes(log).find("not locked"), std::string::npos);
  }
}

}  // namespace
