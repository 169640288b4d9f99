// The start-up results purge: whole oldest days, their raw records, and the raw files after a
// kill in the middle of their rewrite.
#include <gtest/gtest.h>

#include <chrono>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "analyzer/sequences/raw_orphans.h"
#include "analyzer/sequences/results_purge.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/startup_notices.h"
#include "fixture.h"
#include "platform/sys/debug_output.h"
#include "tests/support/damaged_index.h"
#include "tests/support/io_faults.h"

using namespace analyzer;

namespace {

class PurgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = folder.path().string() + "/";
    ClearRecentDbErrors();
  }
  SequenceFolder folder;
  std::string dir;
  CADOConn conn;
};

TEST_F(PurgeTest, Keys) {
  struct Case {
    const char* date;
    const char* sample;
    const char* key;
  } cases[] = {
      {"2024-03-05", "7", "20240305 7"},   {"2024-03-05", "12", "2024030512"}, {"2024-03-05", " 12", "2024030512"},
      {"2024-03-05", "abc", "20240305 0"}, {"2024-03-05", "12345678", "2024030512345678"},
      {"2024-03-05", "123456789", ""},     {"2024-3", "1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RawDataKey(c.date, c.sample), c.key) << c.date << " " << c.sample;
  unsigned char rec120[32] = {};
  std::memcpy(rec120, "20240305120", 11);
  EXPECT_FALSE(IndexRecordMatches(rec120, "2024030512"));
  EXPECT_TRUE(IndexRecordMatches(rec120, "20240305120"));
}

TEST_F(PurgeTest, RemovesRecordsTheSampleWriterMade) {
  // The purge and the sample writer share one file layout: records written through the writer
  // are found and removed by key, and the others stay readable at their new positions.
  const std::string keys[] = {RawDataKey("2024-03-05", "1"), RawDataKey("2024-03-05", "2"),
                              RawDataKey("2024-03-06", "1")};
  for (int i = 0; i < 3; ++i) {
    uint8_t record[kRawDataRecordSize];
    std::memset(record, 'a' + i, sizeof record);
    ASSERT_EQ(WriteRawRecord(dir, keys[i], record), RawWrite::Written) << keys[i];
  }
  int removed = 0;
  std::string error;
  ASSERT_TRUE(RemoveRawRecords(dir, {keys[0]}, &error, &removed)) << error;
  EXPECT_EQ(removed, 1);
  uint8_t back[kRawDataRecordSize];
  EXPECT_FALSE(ReadRawRecord(dir, keys[0], back));
  ASSERT_TRUE(ReadRawRecord(dir, keys[2], back));
  EXPECT_EQ(back[0], 'c');
  EXPECT_EQ(FindRawIndex(dir + kRawIndexFile, keys[2]), 1);
}

TEST_F(PurgeTest, FiftyThousandAndOneRowsLoseTheOldestDayWithItsRawRecords) {
  // 30 results on the oldest day, the rest on later days.
  RawExec("with recursive n(i) as (select 1 union all select i+1 from n where i < 50001) "
          "insert into Person(SampleNo, TestDate) select "
          "case when i <= 30 then cast(i as text) else cast(i % 1000 as text) end, "
          "case when i <= 30 then '2024-01-01' else '2024-02-' || printf('%02d', 1 + i % 28) end from n");
  std::vector<RawRecord> raw;
  for (int i = 1; i <= 30; ++i) raw.push_back({RawDataKey("2024-01-01", std::to_string(i)), 1});
  raw.push_back({"20240101120", 2});  // sample 120 has no row: "12" must not take it
  for (int i = 1; i <= 40; ++i) raw.push_back({RawDataKey("2024-02-05", std::to_string(i)), 3});
  WriteRaw(dir, raw, 7);  // and a partial index record at the end
  int personCount = 50001;
  EXPECT_EQ(PurgeResults(conn, personCount, dir), 1);
  EXPECT_EQ(personCount, 49971);
  EXPECT_EQ(RawCount("select count(*) from Person"), 49971);
  EXPECT_EQ(RawCount("select count(*) from Person where TestDate='2024-01-01'"), 0);
  const auto left = ReadRaw(dir);
  ASSERT_EQ(left.size(), 41u);
  EXPECT_EQ(left[0].key, "20240101120");
  EXPECT_EQ(left[1].fill, 3);
  EXPECT_FALSE(std::ifstream(dir + "TDITemp.dat").good());
  EXPECT_FALSE(std::ifstream(dir + "TDCommit.dat").good());
}

TEST_F(PurgeTest, ExactlyTheLimitIsLeftAloneAndTwoDaysGoWhenNeeded) {
  RawExec("with recursive n(i) as (select 1 union all select i+1 from n where i < 50100) "
          "insert into Person(SampleNo, TestDate) select cast(i as text), "
          "case when i <= 60 then '2024-01-01' when i <= 130 then '2024-01-02' else '2024-03-01' end from n");
  int count = 50000;
  EXPECT_EQ(PurgeResults(conn, count, dir), 0);
  EXPECT_EQ(RawCount("select count(*) from Person"), 50100);
  count = 50100;
  EXPECT_EQ(PurgeResults(conn, count, dir), 2);
  EXPECT_EQ(count, 49970);
  EXPECT_EQ(RawCount("select count(*) from Person"), 49970);
}

TEST_F(PurgeTest, AStoreFarOverTheLimitLosesItsOldestDaysInOneRewrite) {
  // 50,000 later rows and three older days of 10, 20 and 30: 50,060 rows, so the three oldest
  // days go (50,060 - 10 - 20 - 30 = 50,000), with their raw records, in one rewrite.
  RawExec("with recursive n(i) as (select 1 union all select i+1 from n where i < 50060) "
          "insert into Person(SampleNo, TestDate) select cast(i as text), "
          "case when i <= 10 then '2024-01-01' when i <= 30 then '2024-01-02' when i <= 60 then '2024-01-03' "
          "else '2024-03-' || printf('%02d', 1 + i % 28) end from n");
  std::vector<RawRecord> raw;
  for (int i = 1; i <= 60; ++i) {
    const char* date = i <= 10 ? "2024-01-01" : i <= 30 ? "2024-01-02" : "2024-01-03";
    raw.push_back({RawDataKey(date, std::to_string(i)), 1});
  }
  raw.push_back({RawDataKey("2024-03-05", "88"), 2});
  WriteRaw(dir, raw);
  int count = 50060;
  support::IoFaults listing;
  EXPECT_EQ(PurgeResults(conn, count, dir), 3);
  EXPECT_EQ(count, 50000);
  EXPECT_EQ(RawCount("select count(*) from Person"), 50000);
  EXPECT_EQ(RawCount("select count(*) from Person where TestDate < '2024-02-01'"), 0);
  const auto left = ReadRaw(dir);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].key, "2024030588");
  int renames = 0;
  for (const support::IoStep& step : listing.Steps())
    renames += step.op == sys::IoOp::Rename && step.path.find("TDITemp.dat") != std::string::npos;
  EXPECT_EQ(renames, 1);
}

namespace {
// A rewrite held at its first step until the test lets it go on.
std::mutex g_holdLock;
std::condition_variable g_holdChanged;
bool g_held = false, g_release = false;
bool HoldAtTempWritten(const char* step) {
  if (std::strcmp(step, "temp-written") != 0) return true;
  std::unique_lock<std::mutex> l(g_holdLock);
  g_held = true;
  g_holdChanged.notify_all();
  g_holdChanged.wait(l, [] { return g_release; });
  return true;
}
}  // namespace

TEST_F(PurgeTest, OnAWorkerTheRowsGoAtOnceAndReadersAreAnsweredFromThePairAsItStands) {
  // 50,002 rows: the oldest day (two rows, samples 1 and 2) goes.
  RawExec("with recursive n(i) as (select 1 union all select i+1 from n where i < 50002) "
          "insert into Person(SampleNo, TestDate) select cast(i as text), "
          "case when i <= 2 then '2024-01-01' else '2024-03-' || printf('%02d', 1 + i % 28) end from n");
  WriteRaw(dir, {{RawDataKey("2024-01-01", "1"), 1}, {RawDataKey("2024-01-01", "2"), 2},
                 {RawDataKey("2024-03-05", "88"), 3}});
  g_held = g_release = false;
  SetRawRewriteCheckpoint(HoldAtTempWritten);
  int count = 50002;
  // The call returns with the rows gone while the rewrite is held on the worker.
  EXPECT_EQ(PurgeResults(conn, count, dir, true), 1);
  EXPECT_EQ(count, 50000);
  EXPECT_EQ(RawCount("select count(*) from Person where TestDate='2024-01-01'"), 0);
  {
    std::unique_lock<std::mutex> l(g_holdLock);
    g_holdChanged.wait(l, [] { return g_held; });
  }
  // A reader that comes meanwhile does not wait for the rewrite (a screen would stand still while
  // a disk that stopped answering holds it): it is answered from the pair as it stands, which
  // still holds the purged row's record (no row asks for it any more).
  std::atomic<int> readOutcome{-1};
  std::thread reader([&] {
    uint8_t back[kRawDataRecordSize];
    const int found = ReadRawRecord(dir, RawDataKey("2024-01-01", "1"), back) ? 1 : 0;
    std::lock_guard<std::mutex> l(g_holdLock);
    readOutcome = found;
    g_holdChanged.notify_all();
  });
  {
    // Bound in real time only so that a reader waiting for the held rewrite fails the test.
    std::unique_lock<std::mutex> l(g_holdLock);
    EXPECT_TRUE(g_holdChanged.wait_for(l, std::chrono::seconds(30), [&] { return readOutcome.load() != -1; }))
        << "the reader waited for the rewrite";
    g_release = true;
  }
  g_holdChanged.notify_all();
  reader.join();
  FinishRawRewrites();
  SetRawRewriteCheckpoint(nullptr);
  EXPECT_EQ(readOutcome.load(), 1);
  // Once the rewrite is done, the record of a purged row is gone.
  uint8_t back[kRawDataRecordSize];
  EXPECT_FALSE(ReadRawRecord(dir, RawDataKey("2024-01-01", "1"), back));
  const auto left = ReadRaw(dir);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].key, "2024030588");
  EXPECT_EQ(left[0].fill, 3);
  EXPECT_FALSE(std::ifstream(dir + "TDCommit.dat").good());
}

// The days are counted through the date index. One that misses 20 of the oldest day's 30 rows
// would make that day look like 10 and take the next day's 1,785 results with it (50,030 - 10 is
// still over the limit); the table read without an index holds 50,030 rows, the days add up to
// 50,010, so nothing is purged and the log says why. Whole, the same store loses the oldest day.
TEST_F(PurgeTest, ADateIndexThatMissesRowsPurgesNothing) {
  // 30 rows on 2024-01-01, 1,785 on 2024-02-01 (rows 31..1815), the rest on later days.
  const char* fill = "with recursive n(i) as (select 1 union all select i+1 from n where i < 50030) "
                     "insert into Person(SampleNo, TestDate) select cast(i as text), "
                     "case when i <= 30 then '2024-01-01' when i <= 1815 then '2024-02-01' "
                     "else '2024-03-' || printf('%02d', 1 + i % 28) end from n";
  for (const bool damaged : {true, false}) {
    SCOPED_TRACE(damaged ? "date index missing rows" : "whole store");
    conn.Disconnect();
    RawExec("delete from Person");
    RawExec(fill);
    if (damaged) support::MakeIndexMissRows(DatabasePath(), "PersonByDate", "cast(SampleNo as integer) <= 20");
    std::vector<std::string> log;
    sys::SetDebugOutputToStderr(false);
    sys::SetDebugOutputCapture([&log](const std::string& l) { log.push_back(l); });
    int count = 50030;
    const int days = PurgeResults(conn, count, dir);
    sys::SetDebugOutputCapture(nullptr);
    sys::SetDebugOutputToStderr(true);
    conn.Disconnect();
    EXPECT_EQ(RawCount("select count(*) from Person not indexed where TestDate = '2024-02-01'"), 1785);
    bool told = false;
    for (const std::string& l : log)
      told |= l.find("The oldest results are not purged: their days add up to 50010 results, the table holds 50030") !=
              std::string::npos;
    if (damaged) {
      EXPECT_EQ(days, 0);
      EXPECT_EQ(count, 50030);
      EXPECT_EQ(RawCount("select count(*) from Person not indexed"), 50030);
      EXPECT_TRUE(told);
      RawExec("reindex PersonByDate");
    } else {
      EXPECT_EQ(days, 1);
      EXPECT_EQ(count, 50000);
      EXPECT_EQ(RawCount("select count(*) from Person not indexed"), 50000);
      EXPECT_EQ(RawCount("select count(*) from Person not indexed where TestDate = '2024-01-01'"), 0);
      EXPECT_FALSE(told);
    }
  }
}

// One store, one index damage at a time, through the purge and then the pass over the raw
// records of no row. 50,030 rows: 30 on the oldest day (2024-01-01), ten of today (2026-12-12,
// samples 31..40) and the rest in March 2024, all counted at 08:00:00; the purge is due for the
// oldest day alone. Whatever the index says, a row goes only when the table's own date makes it
// one of the oldest day's: else nothing is purged and the operator is told why.
TEST_F(PurgeTest, AnIndexDamageNeverDeletesARowOfAnotherDay) {
  const std::vector<RawRecord> raw = {{"20240101 1", 1}, {"2026121231", 2}, {"2026121235", 3},
                                      {"2024030588", 4}, {"20240201 9", 5}};
  // The records left when the oldest day goes / when nothing goes; the record of no row
  // (2024-02-01, sample 9) goes in both.
  const std::vector<std::string> afterPurge = {"2026121231", "2026121235", "2024030588"};
  const std::vector<std::string> nothingPurged = {"20240101 1", "2026121231", "2026121235", "2024030588"};
  struct Case {
    const char* name;
    std::function<void()> damage;
    bool purged;
  } cases[] = {
      {"a whole store", [] {}, true},
      // The oldest day looks like 10 rows: the next day would follow it.
      {"the date index misses rows",
       [] { support::MakeIndexMissRows(DatabasePath(), "PersonByDate", "cast(SampleNo as integer) <= 20"); }, false},
      // Five of today's rows are filed under the oldest day (a lost write of the index's page).
      {"stale date entries of today's rows",
       [] {
         support::MakeIndexHoldKeys(DatabasePath(), "PersonByDate",
                                    "case when cast(SampleNo as integer) between 31 and 35 then '2024-01-01' "
                                    "else TestDate end, TestTime");
       },
       false},
      // Every entry holds the time for the date: one "day" of all the rows.
      {"date entries holding another column's keys",
       [] { support::MakeIndexHoldKeys(DatabasePath(), "PersonByDate", "TestTime, TestDate"); }, false},
      // An index the purge does not go by: the oldest day goes, and the pass reads no index.
      {"the sample index misses rows",
       [] { support::MakeIndexMissRows(DatabasePath(), "PersonBySample", "cast(SampleNo as integer) > 464"); }, true},
  };
  AppSettings.LanguageIndex = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn.Disconnect();
    // The index put right first: a delete reads it, for the rows' delivery rows.
    RawExec("reindex");
    RawExec("delete from Person");
    RawExec("with recursive n(i) as (select 1 union all select i+1 from n where i < 50030) "
            "insert into Person(SampleNo, TestDate, TestTime, WBC) select cast(i as text), "
            "case when i <= 30 then '2024-01-01' when i <= 40 then '2026-12-12' "
            "else '2024-03-' || printf('%02d', 1 + i % 28) end, '08:00:00', '7.20' from n");
    c.damage();
    WriteRaw(dir, raw);
    TakeStartupNotices();
    const DbErrorDiversion quiet([](const std::string&) {});
    int count = 50030;
    const int days = PurgeResults(conn, count, dir);
    const std::vector<std::string> told = TakeStartupNotices();
    EXPECT_EQ(RawCount("select count(*) from Person not indexed where TestDate = '2026-12-12'"), 10);
    EXPECT_EQ(RawCount("select count(*) from Person not indexed where TestDate like '2024-03-%'"), 49990);
    if (c.purged) {
      EXPECT_EQ(days, 1);
      EXPECT_EQ(count, 50000);
      EXPECT_EQ(RawCount("select count(*) from Person not indexed"), 50000);
      EXPECT_TRUE(told.empty());
    } else {
      EXPECT_EQ(days, 0);
      EXPECT_EQ(count, 50030);
      EXPECT_EQ(RawCount("select count(*) from Person not indexed"), 50030);
      EXPECT_EQ(told.size(), 1u);
      for (const std::string& t : told)
        EXPECT_NE(t.find("More than 50000 results are stored, but the oldest were not removed"), std::string::npos) << t;
    }
    // The purge took its rows' records; the pass takes the one record of no row, whatever the index.
    EXPECT_EQ(RemoveOrphanRawRecords(conn, dir), 1);
    EXPECT_EQ(Keys(ReadRaw(dir)), c.purged ? afterPurge : nothingPurged);
  }
}

// The single pass by the oldest day goes by the table's dates too.
TEST_F(PurgeTest, APassOverTheOldestDayDeletesNoRowOfAnotherDay) {
  RawExec("insert into Person(SampleNo, TestDate, TestTime) values('1','2024-01-01','08:00:00'),"
          "('2','2024-01-01','08:00:00'),('3','2026-12-12','08:00:00'),('4','2026-12-12','08:00:00')");
  conn.Disconnect();
  // Sample 3 of today is filed under the oldest day.
  support::MakeIndexHoldKeys(DatabasePath(), "PersonByDate",
                             "case when SampleNo = '3' then '2024-01-01' else TestDate end, TestTime");
  const DbErrorDiversion quiet([](const std::string&) {});
  int count = 50004;
  EXPECT_EQ(PurgeOldestDay(conn, count, dir), 0);
  EXPECT_EQ(count, 50004);
  EXPECT_EQ(RawCount("select count(*) from Person not indexed"), 4);
  conn.Disconnect();
  RawExec("reindex PersonByDate");
  EXPECT_EQ(PurgeOldestDay(conn, count, dir), 2);
  EXPECT_EQ(count, 50002);
  EXPECT_EQ(RawCount("select count(*) from Person not indexed where TestDate = '2026-12-12'"), 2);
}

// Rows without a date are counted, never purged: 50,003 rows, two without a date, three on the
// oldest day; the oldest day goes (50,003 - 3 = 50,000) and the two undated rows stay.
TEST_F(PurgeTest, RowsWithoutADateAreNeverPurged) {
  RawExec("with recursive n(i) as (select 1 union all select i+1 from n where i < 50003) "
          "insert into Person(SampleNo, TestDate) select cast(i as text), "
          "case when i <= 2 then '' when i <= 5 then '2024-01-01' else '2024-03-05' end from n");
  int count = 50003;
  EXPECT_EQ(PurgeResults(conn, count, dir), 1);
  EXPECT_EQ(count, 50000);
  EXPECT_EQ(RawCount("select count(*) from Person not indexed"), 50000);
  EXPECT_EQ(RawCount("select count(*) from Person not indexed where TestDate = ''"), 2);
}

TEST_F(PurgeTest, AFailingQueryEndsTheLoop) {
  RawExec("drop table Person");
  int count = 60000;
  EXPECT_EQ(PurgeResults(conn, count, dir), 0);
  EXPECT_EQ(count, 60000);
}

TEST_F(PurgeTest, RawRecordsStayWhenTheRowsCannotBeDeleted) {
  RawExec("insert into Person(SampleNo, TestDate) values('1','2024-01-01'),('2','2024-01-02')");
  RawExec("create trigger nodelete before delete on Person begin select raise(abort, 'locked'); end");
  WriteRaw(dir, {{"20240101 1", 1}, {"20240102 2", 2}});
  int count = 50002;
  EXPECT_EQ(PurgeOldestDay(conn, count, dir), 0);
  EXPECT_EQ(count, 50002);
  EXPECT_EQ(ReadRaw(dir).size(), 2u);
}

TEST_F(PurgeTest, MissingRawFilesLeaveTheRowsToBeDeleted) {
  RawExec("insert into Person(SampleNo, TestDate) values('1','2024-01-01'),('2','2024-01-02')");
  WriteRaw(dir, {{"20240101 1", 1}});
  std::remove((dir + "TD.dat").c_str());
  int count = 50002;
  EXPECT_EQ(PurgeOldestDay(conn, count, dir), 1);
  EXPECT_EQ(count, 50001);
  EXPECT_TRUE(std::ifstream(dir + "TDI.dat").good());
}

// Kills a child process at a step of the rewrite, then checks the files the next start sees.
const char* g_killAt = nullptr;
bool KillAt(const char* step) {
  if (std::strcmp(step, g_killAt) == 0) ::kill(::getpid(), SIGKILL);
  return true;
}

TEST_F(PurgeTest, RawFilesStayAMatchingPairAfterAKillDuringTheRewrite) {
  const std::vector<RawRecord> original = {{"20240101 1", 1}, {"20240101 2", 2}, {"20240102 1", 3}, {"20240102 2", 4}};
  const std::vector<std::string> oldKeys = Keys(original);
  const std::vector<std::string> newKeys = {"20240102 1", "20240102 2"};
  struct Case {
    const char* step;
    bool completed;  // the next pass sees the new pair
  } cases[] = {{"temp-written", false}, {"committed", true}, {"index-renamed", true}};
  for (const Case& c : cases) {
    WriteRaw(dir, original);
    g_killAt = c.step;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SetRawRewriteCheckpoint(KillAt);
      RemoveRawRecords(dir, {"20240101 1", "20240101 2"});
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.step;
    RecoverRawRewrite(dir);
    const auto now = ReadRaw(dir);
    EXPECT_EQ(Keys(now), c.completed ? newKeys : oldKeys) << c.step;
    for (const auto& r : now) EXPECT_EQ(r.fill, r.key == "20240101 1" ? 1 : r.key == "20240101 2" ? 2 : r.key == "20240102 1" ? 3 : 4);
    EXPECT_FALSE(std::ifstream(dir + "TDTemp.dat").good()) << c.step;
  }
}

// A purge killed before its rewrite committed: the rows are gone, their records stay. The next
// start removes exactly the records no row names, and keeps every record a row names (a row
// with no result values too).
TEST_F(PurgeTest, RecordsAKilledPurgeLeftAreRemovedByTheNextStart) {
  // 50,002 rows, the oldest day two of them; row 3 holds only patient data.
  RawExec("with recursive n(i) as (select 1 union all select i+1 from n where i < 50002) "
          "insert into Person(SampleNo, TestDate, WBC) select cast(i as text), "
          "case when i <= 2 then '2024-01-01' else '2024-03-' || printf('%02d', 1 + i % 28) end, "
          "case when i = 3 then null else '7.20' end from n");
  // Records of the purged day, of three rows that stay (i = 3, 4 and 88: 2024-03-04, -05 and
  // -05), and one of a count cut off before its row (no row of sample 9 on 2024-02-01).
  const std::vector<RawRecord> original = {{"20240101 1", 1}, {"20240304 3", 2}, {"20240101 2", 3},
                                           {"20240305 4", 4}, {"20240201 9", 5}, {"2024030588", 6}};
  WriteRaw(dir, original);
  g_killAt = "temp-written";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SetRawRewriteCheckpoint(KillAt);
    CADOConn own;
    int count = 50002;
    PurgeResults(own, count, dir);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(RawCount("select count(*) from Person where TestDate='2024-01-01'"), 0);
  // The next start.
  ASSERT_TRUE(RecoverRawRewrite(dir));
  EXPECT_EQ(Keys(ReadRaw(dir)), Keys(original));
  EXPECT_EQ(RemoveOrphanRawRecords(conn, dir), 3);
  const auto left = ReadRaw(dir);
  EXPECT_EQ(Keys(left), (std::vector<std::string>{"20240304 3", "20240305 4", "2024030588"}));
  for (const auto& r : left) EXPECT_EQ(r.fill, r.key == "20240304 3" ? 2 : r.key == "20240305 4" ? 4 : 6) << r.key;
  // Nothing more the start after.
  EXPECT_EQ(RemoveOrphanRawRecords(conn, dir), 0);
  EXPECT_EQ(ReadRaw(dir).size(), 3u);
}

TEST_F(PurgeTest, RawRecordsStayWhenTheRowsCannotBeRead) {
  WriteRaw(dir, {{"20240101 1", 1}});
  RawExec("drop table Person");
  EXPECT_EQ(RemoveOrphanRawRecords(conn, dir), 0);
  EXPECT_EQ(ReadRaw(dir).size(), 1u);
}

TEST_F(PurgeTest, AFailingDiskAtAnyStepOfTheRewriteLeavesAMatchingPair) {
  const std::vector<RawRecord> original = {{"20240101 1", 1}, {"20240101 2", 2}, {"20240102 1", 3}, {"20240102 2", 4}};
  const std::vector<std::string> oldKeys = Keys(original);
  const std::vector<std::string> newKeys = {"20240102 1", "20240102 2"};
  support::EachStepFailing(
      [&] {
        std::remove((dir + "TDCommit.dat").c_str());
        WriteRaw(dir, original);
      },
      [&](std::string* e) { return RemoveRawRecords(dir, {"20240101 1", "20240101 2"}, e); },
      [&](const std::string& where, bool ok, const std::string& error) {
        // Flushing the folder once nothing is left to make durable may fail unreported.
        if (ok) {
          EXPECT_EQ(Keys(ReadRaw(dir)), newKeys) << where;
        } else {
          EXPECT_FALSE(error.empty()) << where;
        }
        // What the next start finds once the disk works again.
        std::string recovery;
        EXPECT_TRUE(RecoverRawRewrite(dir, &recovery)) << where << ": " << recovery;
        const auto now = ReadRaw(dir);
        const std::vector<std::string> keys = Keys(now);
        EXPECT_TRUE(keys == oldKeys || keys == newKeys) << where;
        for (const auto& r : now) EXPECT_EQ(r.fill, r.key == "20240101 1" ? 1 : r.key == "20240101 2" ? 2 : r.key == "20240102 1" ? 3 : 4) << where;
        EXPECT_FALSE(std::ifstream(dir + "TDTemp.dat").good()) << where;
        EXPECT_FALSE(std::ifstream(dir + "TDITemp.dat").good()) << where;
        EXPECT_FALSE(std::ifstream(dir + "TDCommit.dat").good()) << where;
      });
}

TEST_F(PurgeTest, AFailedRawRewriteIsLoggedAndTheRowsAreStillGone) {
  RawExec("insert into Person(SampleNo, TestDate) values('1','2024-01-01'),('2','2024-01-02')");
  WriteRaw(dir, {{"20240101 1", 1}, {"20240102 2", 2}});
  std::vector<std::string> lines;
  sys::SetDebugOutputToStderr(false);
  sys::SetDebugOutputCapture([&](const std::string& l) { lines.push_back(l); });
  int count = 50002;
  {
    support::IoFaults faults;
    faults.Add({sys::IoOp::Write, "TDTemp.dat", 1, support::IoFaults::Error(ENOSPC)});
    EXPECT_EQ(PurgeOldestDay(conn, count, dir), 1);
  }
  sys::SetDebugOutputCapture(nullptr);
  sys::SetDebugOutputToStderr(true);
  EXPECT_EQ(count, 50001);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("2024-01-01"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("TDTemp.dat"), std::string::npos) << lines[0];
  EXPECT_EQ(Keys(ReadRaw(dir)), (std::vector<std::string>{"20240101 1", "20240102 2"}));
}

}  // namespace

TEST_F(PurgeTest, RemovalKeepsRunsAroundEachRemovedRecordAndPadsAShortDataFile) {
  // Nine records, their data file cut short in the middle of record 7: the removed keys split
  // the rest into runs, the kept records keep their data, and the records the data file lacked
  // come back as zero records, so the files stay a matching pair.
  std::vector<RawRecord> records;
  for (int i = 0; i < 9; ++i) records.push_back({"2024030" + std::to_string(i) + " 1", static_cast<uint8_t>('a' + i)});
  WriteRaw(dir, records, 13);  // and a torn index tail
  std::filesystem::resize_file(dir + "TD.dat", 7 * 2560 + 100);
  int removed = 0;
  std::string error;
  ASSERT_TRUE(RemoveRawRecords(dir, {records[0].key, records[3].key, records[4].key, records[8].key, "absent"},
                               &error, &removed))
      << error;
  EXPECT_EQ(removed, 4);
  std::ifstream tdi(dir + "TDI.dat", std::ios::binary), td(dir + "TD.dat", std::ios::binary);
  const std::string index((std::istreambuf_iterator<char>(tdi)), std::istreambuf_iterator<char>());
  const std::string data((std::istreambuf_iterator<char>(td)), std::istreambuf_iterator<char>());
  ASSERT_EQ(index.size(), 5u * 32);
  ASSERT_EQ(data.size(), 5u * 2560);
  const char* expectedKeys[] = {"20240301 1", "20240302 1", "20240305 1", "20240306 1", "20240307 1"};
  const char expectedFill[] = {'b', 'c', 'f', 'g'};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string(index.c_str() + i * 32), expectedKeys[i]) << i;
    if (i < 4) { EXPECT_EQ(data.substr(i * 2560, 2560), std::string(2560, expectedFill[i])) << i; }
  }
  // Record 7 had its first 100 bytes in the data file; the rest of it is zeros.
  EXPECT_EQ(data.substr(4 * 2560, 100), std::string(100, 'h'));
  EXPECT_EQ(data.substr(4 * 2560 + 100), std::string(2460, '\0'));
}
