/*
 * Tests for CADOConn and the database error reporting around it. A connection connects on first
 * use, retries after a failed connect, and keeps one recordset that each OpenRecordset replaces.
 * Each failure lands in RecentDbErrors once. Field reads leave their target unchanged on NULL, a
 * missing column or a failed open. Every connection shares DbLock, a recursive timed lock. Errors
 * raised on a worker thread wait for DeliverPendingDbErrors on the test's thread, while errors
 * raised on the test's thread reach the sink at once, and only after the lock is released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "core/field_read.h"
#include "platform/sys/timed_lock.h"
#include "program_folder.h"

namespace {

// Each test gets its own temporary program folder and a table T. Row two of T is all NULL. Row
// three's Big is 65537, so narrow integer reads can be checked against its low bits.
class AdoConnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecentDbErrors();
    RawExec("create table T (Name TEXT, Num INTEGER, Val REAL, Big INTEGER);"
            "insert into T values ('first', 7, 2.5, 258);"
            "insert into T values (NULL, NULL, NULL, NULL);"
            "insert into T values ('third', 9, 0.25, 65537)");
  }
  // The sink and wake lambdas capture a test's locals, so they are cleared here so that no later
  // test calls them.
  void TearDown() override {
    SetDbErrorSink(nullptr);
    SetDbErrorWake(nullptr);
  }
  TempProgramFolder folder_;
};

TEST_F(AdoConnTest, OpenRecordsetConnectsOnFirstUseAndReplacesTheHeldRecordset) {
  CADOConn conn;
  EXPECT_FALSE(conn.IsConnected());
  RecordsetPtr first = conn.OpenRecordset("select * from T where Num = 7");
  EXPECT_TRUE(conn.IsConnected());
  ASSERT_TRUE(conn.RecordsetOpen());
  // The returned reference is the connection's own Recordset slot, so this call replaces the
  // pointer held there. `first` stays alive because the caller holds its own copy.
  RecordsetPtr& second = conn.OpenRecordset("select * from T where Num = 9");
  EXPECT_EQ(&second, &conn.Recordset());
  EXPECT_EQ(second->Field("Name").AsText(), "third");
  // A pointer the caller kept still reads its own rows.
  EXPECT_EQ(first->Field("Name").AsText(), "first");
  EXPECT_TRUE(RecentDbErrors().empty());
}

TEST_F(AdoConnTest, FailedExecuteReportsOnceAndTheNextOneWorks) {
  CADOConn conn;
  // A statement with a syntax error gives 0 affected rows and adds exactly one recorded error.
  // LastError is emptied again by the next successful Execute.
  EXPECT_EQ(conn.Execute("updat T set Num=1"), 0);
  ASSERT_EQ(RecentDbErrors().size(), 1u);
  EXPECT_NE(RecentDbErrors()[0].find("syntax"), std::string::npos) << RecentDbErrors()[0];
  EXPECT_FALSE(conn.LastError().empty());
  EXPECT_EQ(conn.Execute("update T set Num=1 where Name='first'"), 1);
  EXPECT_TRUE(conn.LastError().empty());
  EXPECT_EQ(RawScalar("select Num from T where Name='first'"), "1");
}

TEST_F(AdoConnTest, ClosingAndDisconnectingAreSafeInAnyState) {
  CADOConn never;
  never.CloseRecordset();
  never.Disconnect();
  never.Disconnect();

  CADOConn conn;
  conn.CloseRecordset();  // before any open
  conn.OpenRecordset("select * from T");
  conn.CloseRecordset();
  conn.CloseRecordset();  // already closed
  EXPECT_FALSE(conn.RecordsetOpen());
  conn.Disconnect();
  EXPECT_FALSE(conn.IsConnected());
  // It connects again after a disconnect.
  EXPECT_EQ(conn.Execute("delete from T where Num = 9"), 1);
  EXPECT_TRUE(RecentDbErrors().empty());
}

// Even a failed open hands back a non-null recordset, so callers can read it without a null check.
// Every read fails and leaves its target as it was.
TEST_F(AdoConnTest, FailedOpenIsVisibleAndReadingItIsHarmless) {
  CADOConn conn;
  RecordsetPtr& rs = conn.OpenRecordset("select * from NoSuchTable");
  ASSERT_NE(rs, nullptr);
  EXPECT_FALSE(conn.RecordsetOpen());
  EXPECT_EQ(RecentDbErrors().size(), 1u);
  std::string name = "kept";
  int32_t num = 5;
  EXPECT_FALSE(ReadField(*rs, "Name", name));
  EXPECT_FALSE(ReadField(*rs, 1, num));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(num, 5);
  EXPECT_FALSE(HasRows(*rs));
  EXPECT_FALSE(rs->MoveNext());
  EXPECT_TRUE(FieldNamesOf(*rs).empty());
}

// With the file removed, Connect fails and records one error. Execute tries to connect again and
// records a second. Once RawExec creates the file, the next Execute connects and succeeds.
TEST_F(AdoConnTest, FailedConnectIsRetriedByTheNextOperation) {
  std::filesystem::remove(DatabasePath());
  CADOConn conn;
  conn.Connect();
  EXPECT_FALSE(conn.IsConnected());
  EXPECT_EQ(RecentDbErrors().size(), 1u);
  EXPECT_EQ(conn.Execute("select 1"), 0);
  EXPECT_EQ(RecentDbErrors().size(), 2u);

  RawExec("create table U (X INTEGER)");  // the file appears
  EXPECT_EQ(conn.Execute("insert into U values (1)"), 1);
  EXPECT_TRUE(conn.IsConnected());
  EXPECT_EQ(RawScalar("select count(*) from U"), "1");
}

TEST_F(AdoConnTest, FieldReadingPatterns) {
  CADOConn conn;
  RecordsetPtr& rs = conn.OpenRecordset("select * from T");
  ASSERT_TRUE(HasRows(*rs));

  // By name and by position, first row.
  std::string name;
  int32_t num = 0;
  float val = 0;
  uint8_t lowByte = 0;
  uint16_t low16 = 0;
  EXPECT_TRUE(ReadField(*rs, "name", name));  // names without letter case
  EXPECT_TRUE(ReadField(*rs, 1, num));
  EXPECT_TRUE(ReadField(*rs, "Val", val));
  EXPECT_TRUE(ReadField(*rs, "Big", lowByte));
  EXPECT_EQ(name, "first");
  EXPECT_EQ(num, 7);
  EXPECT_FLOAT_EQ(val, 2.5f);
  EXPECT_EQ(lowByte, 2);  // 258: the low byte

  // Null leaves every target as it was.
  ASSERT_TRUE(rs->MoveNext());
  EXPECT_FALSE(ReadField(*rs, "Name", name));
  EXPECT_FALSE(ReadField(*rs, 1, num));
  EXPECT_FALSE(ReadField(*rs, "Val", val));
  // Index 3 is Big, read by position this time.
  EXPECT_FALSE(ReadField(*rs, 3, lowByte));
  EXPECT_EQ(name, "first");
  EXPECT_EQ(num, 7);
  EXPECT_FLOAT_EQ(val, 2.5f);
  EXPECT_EQ(lowByte, 2);

  // A missing field or an index beyond the row leaves it too.
  ASSERT_TRUE(rs->MoveNext());
  EXPECT_FALSE(ReadField(*rs, "NoSuchColumn", num));
  // Index 17 lies past the four columns of T.
  EXPECT_FALSE(ReadField(*rs, 17, num));
  EXPECT_EQ(num, 7);
  EXPECT_TRUE(ReadField(*rs, "Big", low16));
  EXPECT_EQ(low16, 1);  // 65537: the low 16 bits

  EXPECT_EQ(FieldNamesOf(*rs), (std::vector<std::string>{"Name", "Num", "Val", "Big"}));
  // The lookup ignores letter case, so "BIG" matches, but it matches the whole name only, so
  // "Bigger" does not.
  EXPECT_TRUE(HasColumnNamed(FieldNamesOf(*rs), "BIG"));
  EXPECT_FALSE(HasColumnNamed(FieldNamesOf(*rs), "Bigger"));
  conn.CloseRecordset();
}

// Each thread uses its own CADOConn. 2 × 150 inserts must all land with no errors, so executes
// that overlap wait for each other rather than fail.
TEST_F(AdoConnTest, TwoThreadsExecutingAtOnceBothComplete) {
  RawExec("create table Log (Thread INTEGER, Seq INTEGER)");
  constexpr int kRows = 150;
  auto work = [](int id) {
    CADOConn conn;
    for (int i = 0; i < kRows; ++i)
      conn.Execute("insert into Log values (" + std::to_string(id) + "," + std::to_string(i) + ")");
    conn.Disconnect();
  };
  std::thread a(work, 1), b(work, 2);
  a.join();
  b.join();
  EXPECT_TRUE(RecentDbErrors().empty());
  EXPECT_EQ(RawScalar("select count(*) from Log"), std::to_string(2 * kRows));
}

// The test thread holds DbLock, so the worker's Execute blocks. `done` is therefore still false
// after the test thread's own Execute, which goes through because the lock is re-entrant.
TEST_F(AdoConnTest, AnOperationWaitsWhileAnotherThreadHoldsTheLock) {
  std::atomic<bool> done{false};
  std::unique_lock<sys::RecursiveTimedLock> held(DbLock());
  std::thread worker([&] {
    CADOConn conn;
    conn.Execute("insert into T values ('worker', 1, 1, 1)");
    done = true;
  });
  // While the lock is held the worker cannot have written. (Re-entrant for this thread.)
  CADOConn mine;
  EXPECT_EQ(mine.Execute("update T set Num = Num"), 1);
  EXPECT_FALSE(done.load());
  EXPECT_EQ(RawScalar("select count(*) from T where Name='worker'"), "0");
  held.unlock();
  worker.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(RawScalar("select count(*) from T where Name='worker'"), "1");
}

// The sink records which thread shows each error. A worker's error calls the wake hook once and
// waits. DeliverPendingDbErrors returns how many it delivered, 1 here, and 0 when nothing is
// pending.
TEST_F(AdoConnTest, WorkerThreadErrorsAreShownByTheUserInterfaceThread) {
  std::vector<std::pair<std::string, std::thread::id>> shown;
  SetDbErrorSink([&](const std::string& text) { shown.emplace_back(text, std::this_thread::get_id()); });
  std::atomic<int> wakes{0};
  SetDbErrorWake([&] { ++wakes; });

  std::thread worker([] {
    CADOConn conn;
    EXPECT_EQ(conn.Execute("insert into NoSuchTable values (1)"), 0);
  });
  worker.join();
  EXPECT_TRUE(shown.empty());  // nothing shown on the worker
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_EQ(DeliverPendingDbErrors(), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].second, std::this_thread::get_id());
  EXPECT_NE(shown[0].first.find("NoSuchTable"), std::string::npos) << shown[0].first;
  EXPECT_EQ(DeliverPendingDbErrors(), 0);

  // On the user-interface thread itself the box comes at once.
  CADOConn conn;
  // No delivery call comes before the check, so an error raised on this thread reaches the sink
  // straight away.
  conn.Execute("bogus");
  EXPECT_EQ(shown.size(), 2u);
}

// The probe must run on another thread: the lock is recursive, so a try-lock on this thread would
// succeed even while the lock is held.
TEST_F(AdoConnTest, TheLockIsFreeWhileTheErrorIsShown) {
  bool lockFree = false;
  SetDbErrorSink([&](const std::string&) {
    std::thread probe([&] {
      std::unique_lock<sys::RecursiveTimedLock> l(DbLock(), std::try_to_lock);
      lockFree = l.owns_lock();
    });
    probe.join();
  });
  CADOConn conn;
  conn.Execute("bogus");
  EXPECT_TRUE(lockFree);
}

}  // namespace
