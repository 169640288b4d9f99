// The store's writers' lock and a disk that does not answer. One thread's write is held on the
// disk (the first write into the store's log file waits through the platform's seam, as on a
// frozen file system): a read of another thread answers meanwhile, a write of the screen's thread
// gives up at its limit and leaves nothing, and a write of any other thread waits until the disk
// answers and is then made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/field_read.h"
#include "core/store_waits.h"
#include "platform/ui/app.h"
#include "program_folder.h"
#include "tests/support/held_io.h"
#include "tests/support/program_display.h"

namespace {

// The store's log file takes the write in progress, and the disk does not answer it.
bool StoreLogWrite(sys::IoOp op, const std::string& path) {
  const std::string log = "Vantorium.mdb-wal";
  return op == sys::IoOp::Write && path.size() >= log.size() && path.compare(path.size() - log.size(), log.size(), log) == 0;
}

// A thread whose write the disk holds. Before it is joined the disk is let answer, so it always
// ends, whatever path the test takes.
class HeldThread {
 public:
  HeldThread(support::HeldIo& held, std::function<void()> work) : held_(held), thread_(std::move(work)) {}
  ~HeldThread() { Join(); }
  void Join() {
    held_.Release();
    if (thread_.joinable()) thread_.join();
  }

 private:
  support::HeldIo& held_;
  std::thread thread_;
};

// Runs `f` on this thread. Should it still run `bound` seconds later, the disk is let answer so
// that a call waiting for the held write ends (and the test fails) instead of hanging. True when
// `f` ended with the write still held.
bool EndsHereWhileHeld(support::HeldIo& held, const std::function<void()>& f, int bound = 30) {
  std::mutex m;
  std::condition_variable cv;
  bool ended = false, letGo = false;
  std::thread watch([&] {
    std::unique_lock<std::mutex> l(m);
    if (!cv.wait_for(l, std::chrono::seconds(bound), [&] { return ended; })) {
      letGo = true;
      held.Release();
    }
  });
  f();
  {
    std::lock_guard<std::mutex> l(m);
    ended = true;
    cv.notify_all();
  }
  watch.join();
  return !letGo;
}

class StoreWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecentDbErrors();
    RawExec("create table T (Name TEXT, Num INTEGER);"
            "insert into T values ('before', 1)");
  }
  TempProgramFolder folder_;
};

// The screen's thread is the test's own: the framework is started on it.
class StoreWritesOnScreenTest : public StoreWritesTest {
 protected:
  void SetUp() override {
    StoreWritesTest::SetUp();
    ASSERT_TRUE(support::StartDisplayOnThisThread());
    language_ = AppSettings.LanguageIndex;
  }
  void TearDown() override {
    AppSettings.LanguageIndex = language_;
    ui::Shutdown();
  }
  uint8_t language_ = 0;
};

// Another thread's write of two rows, one transaction, held on the disk at its commit.
void WriteTwoRowsHeld(int* stored) {
  CADOConn conn;
  conn.Connect();
  StoreWriteLock lock(conn);
  if (!lock.Held()) return;
  db::Transaction t(conn.Connection());
  *stored = t.Begun() && conn.Execute("insert into T values ('held', 2)") == 1 &&
            conn.Execute("insert into T values ('held', 3)") == 1 && t.Commit();
}

TEST_F(StoreWritesTest, AReadAnswersWhileAnotherThreadsWriteIsHeldOnTheDiskAndSeesTheStoreBeforeIt) {
  support::HeldIo held(StoreLogWrite);
  int stored = -1;
  HeldThread writer(held, [&] { stored = CADOConn().Execute("insert into T values ('held', 2)"); });
  ASSERT_TRUE(held.WaitHeld());
  std::string rows;
  int count = -1;
  // Connecting, opening a held and a counted recordset, reading, closing, disconnecting.
  EXPECT_TRUE(held.EndsWhileHeld([&] {
    CADOConn screen;
    screen.Connect();
    RecordsetPtr& rs = screen.OpenRecordset("select * from T order by Num");
    for (; screen.RecordsetOpen() && !rs->IsEOF(); rs->MoveNext()) {
      std::string name;
      ReadField(*rs, "Name", name);
      rows += name + ";";
    }
    screen.CloseRecordset();
    RecordsetPtr& n = screen.OpenRecordset("select count(*) as N from T");
    if (screen.RecordsetOpen()) ReadField(*n, "N", count);
    screen.Disconnect();
  }));
  EXPECT_EQ(rows, "before;");
  EXPECT_EQ(count, 1);
  writer.Join();
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(RawScalar("select group_concat(Name || Num, ';') from (select * from T order by Num)"),
            "before1;held2");
  EXPECT_TRUE(RecentDbErrors().empty());
}

// A write of the screen's thread while another thread's write is held on the disk: given up at
// its limit, while the other is still held; told once, in the operator's language, with the disk
// named and the change said not saved; nothing of it written. The held write, let go, is stored
// whole.
TEST_F(StoreWritesOnScreenTest, AScreenWriteGivesUpAtItsLimitWhileAnotherThreadsWriteIsHeld) {
  struct Case {
    const char* name;
    uint8_t language;
    const char* notSaved;
    const char* disk;
    std::function<bool(CADOConn&)> write;
  };
  const Case cases[] = {
      {"a statement", 1, "Not saved", "the program's disk does not answer",
       [](CADOConn& c) { return c.Execute("insert into T values ('screen', 9)") == 1; }},
      {"a transaction", 3, "Non enregistré", "le disque du programme ne répond pas",
       [](CADOConn& c) {
         StoreWriteLock lock(c);
         if (!lock.Held()) return false;
         db::Transaction t(c.Connection());
         return t.Begun() && c.Execute("insert into T values ('screen', 8)") == 1 &&
                c.Execute("insert into T values ('screen', 9)") == 1 && t.Commit();
       }},
  };
  const int64_t limitMs = StoreWaitOf(StoreWait::ScreenWrite).limitMs;
  for (const Case& c : cases) {
    AppSettings.LanguageIndex = c.language;
    ClearRecentDbErrors();
    RawExec("delete from T where Num > 1");
    CADOConn screen;
    screen.Connect();
    support::HeldIo held(StoreLogWrite);
    int stored = -1;
    HeldThread writer(held, [&] { WriteTwoRowsHeld(&stored); });
    ASSERT_TRUE(held.WaitHeld()) << c.name;
    bool made = true;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(EndsHereWhileHeld(held, [&] { made = c.write(screen); })) << c.name;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(made) << c.name;
    EXPECT_GE(waited, limitMs) << c.name;
    ASSERT_EQ(RecentDbErrors().size(), 1u) << c.name;
    const std::string told = RecentDbErrors()[0];
    EXPECT_NE(told.find(c.notSaved), std::string::npos) << c.name << ": " << told;
    EXPECT_NE(told.find(c.disk), std::string::npos) << c.name << ": " << told;
    EXPECT_EQ(screen.LastError(), told) << c.name;
    writer.Join();
    EXPECT_EQ(stored, 1) << c.name;
    EXPECT_EQ(RawScalar("select group_concat(Name || Num, ';') from (select * from T order by Num)"),
              "before1;held2;held3")
        << c.name;
    EXPECT_EQ(RecentDbErrors().size(), 1u) << c.name;
  }
}

// A write of a thread other than the screen's is never given up: queued behind a held write for
// longer than the screen's limit (the screen's own write gives up meanwhile), it is made once the
// disk answers.
TEST_F(StoreWritesOnScreenTest, AWriteOfAnotherThreadWaitsForAHeldWriteAsLongAsItTakes) {
  support::HeldIo held(StoreLogWrite);
  int first = -1, second = -1;
  HeldThread writer(held, [&] { first = CADOConn().Execute("insert into T values ('held', 2)"); });
  ASSERT_TRUE(held.WaitHeld());
  std::atomic<bool> queued{false}, done{false};
  HeldThread background(held, [&] {
    CADOConn conn;
    conn.Connect();
    queued = true;
    second = conn.Execute("insert into T values ('background', 3)");
    done = true;
  });
  while (!queued.load()) std::this_thread::yield();
  EXPECT_TRUE(EndsHereWhileHeld(held, [] { CADOConn().Execute("insert into T values ('screen', 9)"); }));
  EXPECT_FALSE(done.load());
  background.Join();
  writer.Join();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(RawScalar("select group_concat(Name || Num, ';') from (select * from T order by Num)"),
            "before1;held2;background3");
}

}  // namespace
