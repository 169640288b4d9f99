// The store's connection kept by each thread, and the program's end on a disk that does not
// answer. Through the platform's seam the disk stops answering (as a frozen file system does)
// every operation on the store's files that could wait on it: a read of a thread that has its
// connection asks nothing of the disk, and the end's writes and the last close are given up at
// their limit with everything committed kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "core/field_read.h"
#include "platform/db/connection.h"
#include "platform/sys/clock.h"
#include "program_folder.h"
#include "tests/support/held_io.h"
#include "tests/support/program_folder.h"

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Any operation on the store or its companions that a frozen disk would hold: opening one for
// writing (or making it), a write, a flush, a truncation.
bool AnyStoreOperation(sys::IoOp op, const std::string& path) {
  return op != sys::IoOp::Send && path.find("Vantorium.mdb") != std::string::npos;
}

// Runs `f` on this thread. Should it still run `bound` seconds later, the disk is let answer so
// that a call waiting for the held operation ends (and the test fails) instead of hanging. True
// when `f` ended with the operation still held or never asked for.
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

std::string Names(CADOConn& conn) {
  std::string rows;
  RecordsetPtr& rs = conn.OpenRecordset("select * from T order by Num");
  for (; conn.RecordsetOpen() && !rs->IsEOF(); rs->MoveNext()) {
    std::string name;
    ReadField(*rs, "Name", name);
    rows += name + ";";
  }
  conn.CloseRecordset();
  return rows;
}

// The rows of T in a copy of the store file and its log alone (as a next start finds them after
// the process went without closing), read by a connection of its own.
std::string NamesInACopy(const std::string& store, const fs::path& to) {
  fs::create_directories(to);
  fs::copy_file(store, to / "Vantorium.mdb", fs::copy_options::overwrite_existing);
  if (fs::exists(store + "-wal"))
    fs::copy_file(store + "-wal", to / "Vantorium.mdb-wal", fs::copy_options::overwrite_existing);
  db::Connection c;
  if (!c.Open((to / "Vantorium.mdb").string())) return "cannot open: " + c.LastError();
  auto rs = c.OpenRecordset("select group_concat(Name, ';') as N from (select * from T order by Num)");
  return rs->IsOpen() && !rs->IsEOF() ? rs->Field("N").AsText() : "";
}

// Runs `end` (a wait of the program's end with a limit of `limitMs`) on the program clock, moved
// on by the limit again and again once the disk holds an operation, until `end` returns: the end is
// given up by what happened (the disk held it past its limit), never by how long it took.
bool EndedWhenHeld(support::HeldIo& held, int64_t limitMs, const std::function<bool()>& end) {
  std::atomic<bool> done{false};
  std::thread move([&] {
    if (!held.WaitHeld()) return;
    while (!done) {
      sys::Clock::Advance(limitMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const bool ended = end();
  done = true;
  move.join();
  return ended;
}

class StoreKeptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecentDbErrors();
    RawExec("create table T (Name TEXT, Num INTEGER);"
            "insert into T values ('before', 1)");
  }
  void TearDown() override {
    JoinStoreEndThreads();
    sys::Clock::UseReal();
  }
  TempProgramFolder folder_;
};

// What a screen opened on a frozen program folder did: a connection of its own for each read
// made or opened the store's log for writing and its index, and its close removed them.
TEST_F(StoreKeptTest, AReadOfAThreadWithItsConnectionAsksNothingOfTheDisk) {
  {
    CADOConn first;
    EXPECT_EQ(Names(first), "before;");
    first.Disconnect();
  }
  // A write of this thread after which the store's log holds the row.
  EXPECT_EQ(CADOConn().Execute("insert into T values ('written', 2)"), 1);
  support::HeldIo held(AnyStoreOperation);
  std::string rows;
  EXPECT_TRUE(EndsHereWhileHeld(held, [&] {
    // Connecting, reading, closing and disconnecting, as every screen's read does.
    for (int i = 0; i < 3; ++i) {
      CADOConn screen;
      screen.Connect();
      rows += Names(screen);
      screen.Disconnect();
    }
  }));
  EXPECT_FALSE(held.WaitHeld(0)) << "a read asked the disk for a write";
  EXPECT_EQ(rows, "before;written;before;written;before;written;");
  EXPECT_TRUE(RecentDbErrors().empty());
}

// The kept connection is of the file at the store's path: a store made anew there (moved away and
// back, rebuilt) is the one read next, and the old connection's close leaves the new store's log
// alone. A store left as it is is looked into, not written.
TEST_F(StoreKeptTest, TheKeptConnectionFollowsTheFileAtTheStorePath) {
  CADOConn reader;
  EXPECT_EQ(Names(reader), "before;");
  // A new store put in place by a rename, with a row in its own log.
  const std::string store = DatabasePath();
  const std::string fresh = folder_.file("fresh.mdb");
  {
    db::Connection c;
    db::OpenOptions o;
    o.create = true;
    ASSERT_TRUE(c.Open(fresh, o));
    ASSERT_TRUE(c.Execute("create table T (Name TEXT, Num INTEGER); insert into T values ('new', 7)"));
  }
  fs::rename(fresh, store);
  for (const char* companion : {"-wal", "-shm"}) fs::remove(store + companion);
  {
    db::Connection keep;  // another connection, as another thread's
    ASSERT_TRUE(keep.Open(store));
    ASSERT_TRUE(keep.Execute("insert into T values ('logged', 8)"));
    reader.Disconnect();
    EXPECT_EQ(Names(reader), "new;logged;");
    // The old connection is let go: the new store's log is still there with its row.
    EXPECT_TRUE(fs::exists(store + "-wal"));
    EXPECT_EQ(NamesInACopy(store, folder_.file("copy")), "new;logged");
  }

  LeaveStoreAsItIs("left as it is");
  CADOConn looker;
  EXPECT_EQ(Names(looker), "new;logged;");
  EXPECT_EQ(looker.Execute("insert into T values ('refused', 9)"), 0);
  LeaveStoreAsItIs("");
  looker.Disconnect();
  EXPECT_EQ(looker.Execute("insert into T values ('taken', 9)"), 1);
  EXPECT_EQ(RawScalar("select group_concat(Name, ';') from (select * from T order by Num)"), "new;logged;taken");
}

// The program's end: its own rows and the store's last close each wait on the disk at most their
// limit; given up, the row committed before is in the store's log, where the next start finds
// it; once the disk answers, what was given up ends.
TEST_F(StoreKeptTest, TheEndGivesUpADiskThatDoesNotAnswerAndKeepsWhatWasCommitted) {
  sys::Clock::UseManual();
  const std::string store = DatabasePath();
  EXPECT_EQ(CADOConn().Execute("insert into T values ('committed', 2)"), 1);
  {
    // The end's rows: the first write into the log waits.
    support::HeldIo held([](sys::IoOp op, const std::string& path) {
      return op == sys::IoOp::Write && EndsWith(path, "Vantorium.mdb-wal");
    });
    bool written = false;
    EXPECT_FALSE(EndedWhenHeld(held, 3000, [&] {
      return RunStoreEndWork([&written] { written = CADOConn().Execute("insert into T values ('end', 3)") == 1; }, 3000);
    }));
    EXPECT_TRUE(held.WaitHeld(0));
    held.Release();
    EXPECT_TRUE(JoinStoreEndThreads());
    EXPECT_TRUE(written);
  }
  {
    // The last close: folding the log into the store waits on the store file's first write.
    support::HeldIo held([](sys::IoOp op, const std::string& path) {
      return op == sys::IoOp::Write && EndsWith(path, "Vantorium.mdb");
    });
    EXPECT_FALSE(EndedWhenHeld(held, 3000, [] { return CloseStoreWithin(3000); }));
    EXPECT_TRUE(held.WaitHeld(0));
    // What the process leaves when it ends now: the store and its log, which hold every row.
    EXPECT_EQ(NamesInACopy(store, folder_.file("left")), "before;committed;end");
    held.Release();
    EXPECT_TRUE(JoinStoreEndThreads());
  }
  // Closed once the disk answered: the log folded in and removed.
  EXPECT_FALSE(fs::exists(store + "-wal"));
  EXPECT_EQ(RawScalar("select group_concat(Name, ';') from (select * from T order by Num)"), "before;committed;end");
  // On a disk that answers, the end is not given up (the program clock stands still meanwhile).
  EXPECT_EQ(CADOConn().Execute("insert into T values ('again', 4)"), 1);
  EXPECT_TRUE(RunStoreEndWork([] { CADOConn().Execute("insert into T values ('last', 5)"); }, 60000));
  EXPECT_TRUE(CloseStoreWithin(60000));
  EXPECT_FALSE(JoinStoreEndThreads());
  EXPECT_FALSE(fs::exists(store + "-wal"));
  EXPECT_EQ(RawScalar("select group_concat(Name, ';') from (select * from T order by Num)"),
            "before;committed;end;again;last");
}

}  // namespace
