#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>

#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/file_io.h"
#include "platform/sys/recursive_lock.h"
#include "platform/sys/single_instance.h"
#include "platform/sys/thread.h"
#include "platform/sys/wait_pump.h"
#include "temp_dir.h"
#include "timed_waiters.h"

namespace {

using namespace std::chrono_literals;

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { sys::Clock::UseManual(); }
  void TearDown() override { sys::Clock::UseReal(); }
};

TEST_F(ThreadTest, JoinWithTimeOutWaitsOnTheProgramClock) {
  sys::Event release(true);
  sys::Thread t;
  ASSERT_TRUE(t.Start([&] { release.Wait(); }));
  EXPECT_TRUE(t.IsRunning());
  auto join = std::async(std::launch::async, [&] { return t.Join(5000); });
  // Time moves once the join has taken its deadline.
  EXPECT_TRUE(testutil::WaitForTimedWaiters(1));
  EXPECT_EQ(join.wait_for(30ms), std::future_status::timeout);
  sys::Clock::Advance(5000);
  if (join.wait_for(5s) != std::future_status::ready) {
    ADD_FAILURE() << "join did not time out";
    sys::Clock::Advance(1000000000);
  }
  EXPECT_FALSE(join.get()) << "the worker still runs";
  EXPECT_TRUE(t.IsRunning());
  release.Set();
  EXPECT_TRUE(t.Join());
  EXPECT_FALSE(t.IsRunning());
  EXPECT_TRUE(t.Join(0)) << "joining an ended thread again is harmless";
}

TEST_F(ThreadTest, OneRunAtATimeAndRestartAfterItEnds) {
  sys::Event release(true);
  std::atomic<int> runs{0};
  sys::Thread t;
  ASSERT_TRUE(t.Start([&] {
    ++runs;
    release.Wait();
  }));
  std::string error;
  EXPECT_FALSE(t.Start([&] { ++runs; }, &error));
  EXPECT_FALSE(error.empty());
  release.Set();
  ASSERT_TRUE(t.Join());
  ASSERT_TRUE(t.Start([&] { ++runs; }));
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(runs.load(), 2);
}

TEST_F(ThreadTest, JoinOnAPumpedThreadServesThePump) {
  sys::Event release(true);
  sys::Thread worker;
  ASSERT_TRUE(worker.Start([&] { release.Wait(); }));
  std::atomic<int> pumped{0};
  std::thread ui([&] {
    sys::SetThreadWaitPump([&] {
      if (++pumped == 3) release.Set();  // the worker waits for something only the UI does
    });
    EXPECT_TRUE(worker.Join());
    sys::SetThreadWaitPump(nullptr);
  });
  ui.join();
  EXPECT_GE(pumped.load(), 3);
}

TEST(ThreadLifetime, DroppingARunningThreadDoesNotBlockOrCrash) {
  auto release = std::make_shared<sys::Event>(true);
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    sys::Thread t;
    ASSERT_TRUE(t.Start([release, done] {
      release->Wait();
      *done = true;
    }));
  }
  release->Set();
  for (int i = 0; i < 5000 && !*done; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(done->load());
}

TEST(RecursiveLock, SameThreadReentersOtherThreadWaits) {
  sys::RecursiveLock lock;
  sys::ScopedLock outer(lock);
  {
    sys::ScopedLock inner(lock);  // would deadlock with a plain mutex
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
  }
  auto other = std::async(std::launch::async, [&] { return lock.TryLock(); });
  EXPECT_FALSE(other.get());
}

// The lock is taken in a child process that holds it until told to quit.
TEST(SingleInstance, SecondProcessLearnsItIsNotFirst) {
  testutil::TempDir dir;
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sys::SingleInstance first;
    char r = first.Acquire("Quorvex", dir.path()) == sys::SingleInstance::Result::kFirst ? 'F' : 'N';
    if (write(fromChild[1], &r, 1) != 1) _exit(2);
    char c;
    if (read(toChild[0], &c, 1) != 1) _exit(3);
    _exit(0);  // the lock goes with the process
  }
  char r = 0;
  ASSERT_EQ(read(fromChild[0], &r, 1), 1);
  EXPECT_EQ(r, 'F');

  sys::SingleInstance second;
  EXPECT_EQ(second.Acquire("Quorvex", dir.path()), sys::SingleInstance::Result::kNotFirst);
  EXPECT_FALSE(second.Held());

  char c = 'q';
  ASSERT_EQ(write(toChild[1], &c, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(second.Acquire("Quorvex", dir.path()), sys::SingleInstance::Result::kFirst);
  EXPECT_TRUE(second.Held());
  // Another holder in this process (another open of the file) is refused as well.
  sys::SingleInstance third;
  EXPECT_EQ(third.Acquire("Quorvex", dir.path()), sys::SingleInstance::Result::kNotFirst);
  second.Release();
  EXPECT_EQ(third.Acquire("Quorvex", dir.path()), sys::SingleInstance::Result::kFirst);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}

// Acquires the lock "Vantorium" in `dir` as the user "nobody", in a child process: its result as
// the exit status (-1 when the child did not end by itself).
int AcquireAsNobody(const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
    sys::SingleInstance other;
    _exit(static_cast<int>(other.Acquire("Vantorium", dir)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program of another user on the same folder of data: the lock file is the first user's, not
// writable by the second, and still keeps the second away while the first holds it.
TEST(SingleInstance, AnotherUsersLockFileKeepsThemApartToo) {
  if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  testutil::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const auto asOtherUser = [&] { return AcquireAsNobody(dir.path()); };
  sys::SingleInstance first;
  ASSERT_EQ(first.Acquire("Vantorium", dir.path()), sys::SingleInstance::Result::kFirst);
  EXPECT_EQ(asOtherUser(), static_cast<int>(sys::SingleInstance::Result::kNotFirst));
  first.Release();
  EXPECT_EQ(asOtherUser(), static_cast<int>(sys::SingleInstance::Result::kFirst));
}

// A lock file made under a umask that keeps files to their owner (077) is still readable by every
// user, so another user's program sees it held; one that another user cannot open at all (made
// 0600 by an earlier version) is never taken for no lock.
TEST(SingleInstance, AnotherUserNeverTakesALockItCannotSeeForNone) {
  if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  testutil::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string lock = dir.path() + "Vantorium.lock";
  const auto asOtherUser = [&] { return static_cast<sys::SingleInstance::Result>(AcquireAsNobody(dir.path())); };
  {
    const mode_t old = umask(077);
    sys::SingleInstance first;
    ASSERT_EQ(first.Acquire("Vantorium", dir.path()), sys::SingleInstance::Result::kFirst);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(asOtherUser(), sys::SingleInstance::Result::kNotFirst);
  }
  // Held or not, a file the other user cannot open tells it nothing.
  ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
  EXPECT_EQ(asOtherUser(), sys::SingleInstance::Result::kUnopenable);
}

// Only a plain file serves as the lock: a link (to a file, to nothing), a folder or a pipe in its
// place is refused and nothing behind it is opened, changed or made; a file system without locks
// leaves the file open and says so.
TEST(SingleInstance, OnlyAPlainFileIsALock) {
  testutil::TempDir dir;
  const std::string lock = dir.path() + "Vantorium.lock", target = dir.path() + "target.txt";
  struct Case {
    const char* name;
    std::function<int()> make;
  } cases[] = {
      {"a link to a file", [&] { return symlink(target.c_str(), lock.c_str()); }},
      {"a link to nothing", [&] { return symlink((dir.path() + "none.txt").c_str(), lock.c_str()); }},
      {"a folder", [&] { return mkdir(lock.c_str(), 0755); }},
      {"a pipe", [&] { return mkfifo(lock.c_str(), 0644); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      FILE* f = std::fopen(target.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("kept", f);
      std::fclose(f);
    }
    ASSERT_EQ(c.make(), 0);
    sys::SingleInstance s;
    EXPECT_EQ(s.Acquire("Vantorium", dir.path()), sys::SingleInstance::Result::kNotAFile);
    EXPECT_FALSE(s.Held());
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    EXPECT_NE(access((dir.path() + "none.txt").c_str(), F_OK), 0);
    std::filesystem::remove(lock);
  }
  sys::SetIoFaultHook([](sys::IoOp op, const std::string&) {
    return sys::IoFault{op == sys::IoOp::Lock ? ENOLCK : 0, static_cast<size_t>(-1)};
  });
  sys::SingleInstance unlocked;
  const sys::SingleInstance::Result r = unlocked.Acquire("Vantorium", dir.path());
  sys::SetIoFaultHook(nullptr);
  EXPECT_EQ(r, sys::SingleInstance::Result::kNoLocking);
  EXPECT_TRUE(unlocked.Held());
  EXPECT_NE(unlocked.Error().find("Vantorium.lock"), std::string::npos) << unlocked.Error();
}

TEST(SingleInstance, UnusableFolderIsAnErrorNotASecondInstance) {
  sys::SingleInstance s;
  EXPECT_EQ(s.Acquire("Quorvex", "/no/such/folder"), sys::SingleInstance::Result::kError);
  EXPECT_NE(s.Error().find("/no/such/folder"), std::string::npos) << s.Error();
}

}  // namespace

// A folder the user cannot write: the lock file cannot be made, and the cause named is the
// refusal (EACCES), not the file that a second attempt, to open it for reading, did not find.
TEST(SingleInstance, AFolderTheUserCannotWriteNamesTheRefusal) {
  if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  testutil::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
    sys::SingleInstance other;
    const sys::SingleInstance::Result r = other.Acquire("Vantorium", dir.path());
    if (r != sys::SingleInstance::Result::kError) _exit(2);
    if (other.Error().find(std::strerror(EACCES)) == std::string::npos) _exit(3);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not an error; 3: the error does not name the refusal";
  EXPECT_NE(access((dir.path() + "Vantorium.lock").c_str(), F_OK), 0);
}
