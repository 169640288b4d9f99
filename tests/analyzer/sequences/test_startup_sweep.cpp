// The start-up's sweep of the stored results: the purge and the raw records of no row in one
// pass. A record is taken only when the table itself, read without an index, proves that no row
// names it; a damaged index, a table that cannot be read whole, a damaged raw index file, a kill
// during the pass and a power cut at each durable step leave every stored result its record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "analyzer/sequences/raw_orphans.h"
#include "analyzer/sequences/startup_sweep.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/startup_notices.h"
#include "fixture.h"
#include "platform/sys/debug_output.h"
#include "tests/support/damaged_index.h"
#include "tests/support/io_faults.h"
#include "tests/support/power_cut.h"

using namespace analyzer;

namespace {

// The log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    sys::SetDebugOutputToStderr(false);
    sys::SetDebugOutputCapture([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() {
    sys::SetDebugOutputCapture(nullptr);
    sys::SetDebugOutputToStderr(true);
  }
  bool Has(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
}

// Fills the pages of the table's last leaf with junk: reading the table through it fails.
void DamageLastTablePage() {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select rootpage from sqlite_master where name='Person'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  long page = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const long size = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::fstream f(DatabasePath(), std::ios::in | std::ios::out | std::ios::binary);
  // Down the right-most pointers of the interior pages (type 5) to the last leaf.
  for (;;) {
    unsigned char head[12];
    f.seekg((page - 1) * size);
    f.read(reinterpret_cast<char*>(head), sizeof head);
    if (head[0] != 5) break;
    page = (long(head[8]) << 24) | (long(head[9]) << 16) | (long(head[10]) << 8) | long(head[11]);
  }
  const std::string junk(static_cast<size_t>(size), '\x7f');
  f.seekp((page - 1) * size);
  f.write(junk.data(), size);
}

// 1,010 rows: sample i on 2024-03-(1 + i % 28), its record's bytes i % 200 + 1; and 300 records
// of no row (samples 2001..2300 of 2024-02-01, bytes 250).
std::vector<RawRecord> StoredResultsAndOrphans(std::vector<std::string>* rowKeys) {
  std::vector<RawRecord> raw;
  for (int i = 1; i <= 1010; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "202403%02d%2d", 1 + i % 28, i);
    raw.push_back({key, static_cast<uint8_t>(i % 200 + 1)});
    rowKeys->push_back(key);
    // The orphans between the rows' records.
    if (i <= 300) raw.push_back({"20240201" + std::to_string(2000 + i), 250});
  }
  return raw;
}

const char* kRowsUpTo = "with recursive n(i) as (select 1 union all select i+1 from n where i < %d) "
                        "insert into Person(SampleNo, TestDate, WBC) select cast(i as text), "
                        "'2024-03-' || printf('%%02d', 1 + i %% 28), '7.20' from n where i >= %d";
std::string Rows(int from, int to) {
  char sql[512];
  std::snprintf(sql, sizeof sql, kRowsUpTo, to, from);
  return sql;
}

class SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = folder.path().string() + "/";
    ClearRecentDbErrors();
  }
  void TearDown() override {
    SetRawRewriteCheckpoint(nullptr);
    HoldRawRewrites(false);
    FinishRawRewrites();
  }
  // Every record of `rowKeys` is there with its own bytes, and nothing else.
  void ExpectOnly(const std::vector<RawRecord>& all, const std::vector<std::string>& rowKeys, const std::string& where) {
    const std::set<std::string> rows(rowKeys.begin(), rowKeys.end());
    std::vector<RawRecord> expected;
    for (const RawRecord& r : all)
      if (rows.count(r.key)) expected.push_back(r);
    const std::vector<RawRecord> now = ReadRaw(dir);
    ASSERT_EQ(Keys(now), Keys(expected)) << where;
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].fill, expected[i].fill) << where << ": " << now[i].key;
  }
  SequenceFolder folder;
  std::string dir;
};

// The damaged index misses 546 of the 1,010 rows (rows 465 on): their records stay, and only the
// 300 records of no row go.
TEST_F(SweepTest, AnIndexThatMissesRowsTakesNoRecordOfAStoredResult) {
  RawExec(Rows(1, 1010));
  support::MakeIndexMissRows(DatabasePath(), "PersonBySample", "cast(SampleNo as integer) > 464");
  // The store is as the issue found it: all rows in the table, the index naming fewer.
  ASSERT_EQ(RawScalar("select count(*) from Person not indexed"), "1010");
  ASSERT_EQ(RawScalar("select count(*) from Person indexed by PersonBySample where SampleNo is not null"), "464");
  ASSERT_NE(RawScalar("pragma integrity_check").find("missing from index PersonBySample"), std::string::npos);
  std::vector<std::string> rowKeys;
  const std::vector<RawRecord> raw = StoredResultsAndOrphans(&rowKeys);
  WriteRaw(dir, raw);
  LogCapture log;
  CADOConn conn;
  EXPECT_EQ(RemoveOrphanRawRecords(conn, dir), 300);
  conn.Disconnect();
  ExpectOnly(raw, rowKeys, "after the pass");
  EXPECT_TRUE(log.Has("Removed 300 raw records of no result (202402012001 ... 202402012300)"));
}

// A table that cannot be read whole proves nothing: every record stays and the log says why.
TEST(SweepPremise, ATableThatCannotBeReadWholeTakesNothing) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"no results table", [] { RawExec("drop table Person"); }},
      {"a damaged page of the table", [] { DamageLastTablePage(); }},
  };
  for (const Case& c : cases) {
    const SequenceFolder folder;
    const std::string dir = folder.folder();
    RawExec(Rows(1, 1010));
    std::vector<std::string> rowKeys;
    const std::vector<RawRecord> raw = StoredResultsAndOrphans(&rowKeys);
    WriteRaw(dir, raw);
    c.damage();
    LogCapture log;
    {
      const DbErrorDiversion quiet([](const std::string&) {});
      CADOConn conn;
      EXPECT_EQ(RemoveOrphanRawRecords(conn, dir), 0) << c.name;
      conn.Disconnect();
    }
    EXPECT_EQ(Keys(ReadRaw(dir)), Keys(raw)) << c.name;
    EXPECT_TRUE(log.Has("Raw records of no result are not looked for: the results could not be read")) << c.name;
  }
}

// The pass reads the table a page at a time from the first rowid up, and the rows it read must
// be all the table holds, counted without an index. A row the pages do not reach (a rowid below
// the first, as a store edited by hand can hold) leaves its record unnamed: nothing is taken.
TEST_F(SweepTest, ARowThePagesDoNotReachTakesNothing) {
  RawExec(Rows(1, 3));  // keys "20240302 1", "20240303 2", "20240304 3"
  RawExec("insert into Person(rowid, SampleNo, TestDate, WBC) values(-1, '5', '2024-03-06', '7.20')");
  const std::vector<RawRecord> raw = {{"20240302 1", 1}, {"20240306 5", 2}, {"20240201 9", 3}};
  WriteRaw(dir, raw);
  LogCapture log;
  CADOConn conn;
  EXPECT_EQ(RemoveOrphanRawRecords(conn, dir), 0);
  conn.Disconnect();
  EXPECT_EQ(Keys(ReadRaw(dir)), Keys(raw));
  EXPECT_TRUE(log.Has("Raw records of no result are not looked for: 3 of the 4 results could be read"));
}

// A damaged raw index file: a record's key followed by junk instead of zeros reads as that key,
// a record without a zero byte and a torn tail name nothing; a key twice is one record of no row.
TEST_F(SweepTest, ADamagedRawIndexFileLosesNoRecordOfARow) {
  RawExec(Rows(1, 3));  // keys "20240302 1", "20240303 2", "20240304 3"
  WriteRaw(dir, {{"20240302 1", 1}, {"20240201 5", 2}, {std::string("20240303 2\0junk", 15), 3},
                 {std::string(32, 'x'), 4}, {"20240201 5", 5}, {"20240304 3", 6}, {"2024020112345678901", 7}},
           13);
  CADOConn conn;
  EXPECT_EQ(RemoveOrphanRawRecords(conn, dir), 3);
  conn.Disconnect();
  const std::vector<RawRecord> left = ReadRaw(dir);
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left[0].key, "20240302 1");
  EXPECT_EQ(left[0].fill, 1);
  EXPECT_EQ(left[1].key, "20240303 2");
  EXPECT_EQ(left[1].fill, 3);
  EXPECT_EQ(left[2].key, std::string(32, 'x'));
  EXPECT_EQ(left[2].fill, 4);
  EXPECT_EQ(left[3].key, "20240304 3");
  EXPECT_EQ(left[3].fill, 6);
}

// 50,030 rows, 30 of them on the oldest day; records of rows that stay, of the purged rows and
// of no row at all.
struct OverTheLimit {
  std::vector<RawRecord> raw;
  std::vector<std::string> staying;
};
OverTheLimit StoreOverTheLimit(const std::string& dir) {
  RawExec("with recursive n(i) as (select 1 union all select i+1 from n where i < 50030) "
          "insert into Person(SampleNo, TestDate, WBC) select cast(i as text), "
          "case when i <= 30 then '2024-01-01' else '2024-02-' || printf('%02d', 1 + i % 28) end, '7.20' from n");
  OverTheLimit s;
  // Rows 31 (2024-02-04), 40 (2024-02-13), 50,030 (2024-02-23) stay; 1, 2 and 30 are purged;
  // 9 of 2024-01-15 and 7 of 2024-02-04 never had a row.
  s.raw = {{"20240101 1", 1}, {"2024020431", 2}, {"20240115 9", 3}, {"20240101 2", 4},
           {"2024021340", 5}, {"2024010130", 6}, {"20240204 7", 7}, {"2024022350030", 8}};
  s.staying = {"2024020431", "2024021340", "2024022350030"};
  WriteRaw(dir, s.raw);
  return s;
}

// The rewrite after the purge fails on a full disk: the operator is told (at the start-up's
// end), not only the log, and the pair stays as it was for the next start.
TEST_F(SweepTest, ARewriteThatFailsOnAFullDiskIsToldToTheOperator) {
  const OverTheLimit s = StoreOverTheLimit(dir);
  AppSettings.LanguageIndex = 1;
  TakeStartupNotices();
  LogCapture log;
  {
    support::IoFaults faults;
    faults.Add({sys::IoOp::Write, "TDTemp.dat", 1, support::IoFaults::Error(ENOSPC)});
    CADOConn conn;
    int count = 50030;
    StartupSweep(conn, count, dir).Finish();
    conn.Disconnect();
    FinishRawRewrites();
  }
  const std::vector<std::string> told = TakeStartupNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("The raw data files (TD.dat, TDI.dat) could not be rewritten: ", 0), 0u) << told[0];
  EXPECT_NE(told[0].find(std::strerror(ENOSPC)), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("The disk may be full."), std::string::npos) << told[0];
  EXPECT_EQ(Keys(ReadRaw(dir)), Keys(s.raw));
}

// The purge leaves its records to the pass: the raw files are rewritten once, on the worker,
// without the purged rows' records and those of no row.
TEST_F(SweepTest, ThePurgeAndThePassRewriteTheRawFilesOnce) {
  const OverTheLimit s = StoreOverTheLimit(dir);
  static int rewrites;
  rewrites = 0;
  SetRawRewriteCheckpoint([](const char* step) {
    if (std::strcmp(step, "temp-written") == 0) ++rewrites;
    return true;
  });
  HoldRawRewrites(true);
  int count = 50030;
  CADOConn conn;
  StartupSweep sweep(conn, count, dir);
  int steps = 0;
  while (sweep.Step()) ++steps;
  conn.Disconnect();
  EXPECT_EQ(count, 50000);
  EXPECT_EQ(RawCount("select count(*) from Person where TestDate='2024-01-01'"), 0);
  // Nothing was rewritten on this thread; the removal waits for the worker.
  EXPECT_EQ(rewrites, 0);
  EXPECT_EQ(ReadRaw(dir).size(), s.raw.size());
  // Steps of bounded work: the purge's count of the table's rows and its plan, the day's delete,
  // the 50,000 rows in 13 pages of 4,096 and their count; the one page of the index ends the pass.
  EXPECT_EQ(steps, 1 + 1 + 1 + 13 + 1);
  HoldRawRewrites(false);
  FinishRawRewrites();
  EXPECT_EQ(rewrites, 1);
  ExpectOnly(s.raw, s.staying, "after the sweep");
}

// A table that cannot be read whole (its newest rows on a damaged page) proves neither how many
// rows its days hold nor that a record names no row: nothing is purged, no record removed, and
// the log says why of both.
TEST_F(SweepTest, ATableThatCannotBeReadWholeLosesNothing) {
  const OverTheLimit s = StoreOverTheLimit(dir);
  DamageLastTablePage();
  LogCapture log;
  {
    const DbErrorDiversion quiet([](const std::string&) {});
    CADOConn conn;
    int count = 50030;
    StartupSweep(conn, count, dir).Finish();
    conn.Disconnect();
    EXPECT_EQ(count, 50030);
  }
  FinishRawRewrites();
  EXPECT_TRUE(log.Has("The oldest results are not purged: the results table cannot be read whole"));
  EXPECT_TRUE(log.Has("Raw records of no result are not looked for: the results could not be read"));
  EXPECT_EQ(RawCount("select count(*) from Person where TestDate='2024-01-01'"), 30);
  EXPECT_EQ(Keys(ReadRaw(dir)), Keys(s.raw));
}

// A kill at any step of the pass, or in its rewrite: the next start's sweep ends with every
// staying row's record and nothing else.
TEST_F(SweepTest, AKillDuringTheSweepLeavesEveryStayingRowItsRecord) {
  static const char* killAt;
  struct Case {
    int steps;             // the steps done before the kill (-1: all, and the rewrite)
    const char* rewrite;   // the rewrite's step it is killed at
  } cases[] = {{1, nullptr}, {2, nullptr}, {3, nullptr}, {9, nullptr}, {16, nullptr}, {17, nullptr}, {18, nullptr},
               {-1, "temp-written"}, {-1, "committed"}, {-1, "index-renamed"}};
  for (const Case& c : cases) {
    const std::string where = c.rewrite ? c.rewrite : "after " + std::to_string(c.steps) + " steps";
    RawExec("delete from Person");
    const OverTheLimit s = StoreOverTheLimit(dir);
    killAt = c.rewrite;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SetRawRewriteCheckpoint([](const char* step) {
        if (killAt && std::strcmp(step, killAt) == 0) ::kill(::getpid(), SIGKILL);
        return true;
      });
      CADOConn own;
      int count = 50030;
      StartupSweep sweep(own, count, dir);
      for (int i = 0; (c.steps < 0 || i < c.steps) && sweep.Step(); ++i) {
      }
      if (c.steps >= 0) ::kill(::getpid(), SIGKILL);
      FinishRawRewrites();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << where;
    // The next start.
    ASSERT_TRUE(RecoverRawRewrite(dir)) << where;
    CADOConn conn;
    int count = RawCount("select count(*) from Person");
    ASSERT_TRUE(count == 50000 || count == 50030) << where << ": " << count;
    StartupSweep(conn, count, dir).Finish();
    conn.Disconnect();
    FinishRawRewrites();
    EXPECT_EQ(count, 50000) << where;
    ExpectOnly(s.raw, s.staying, where);
  }
}

// A power cut at each durable step of the sweep (the store's deletes, the raw files' rewrite):
// after the next start every row left has its record, whole days are gone or there, and the
// next start's sweep leaves only the staying rows' records. The check reads the files alone, so
// one cut after each flush covers every disk a cut can leave (each run sweeps 50,030 rows twice;
// the pages the purge writes between two flushes would repeat one disk sixty times).
TEST_F(SweepTest, APowerCutAtEachStepOfTheSweepLosesNoStayingRecord) {
  const OverTheLimit s = StoreOverTheLimit(dir);
  const std::string store = DatabasePath();
  const std::string copy = dir + "store.copy";
  RawExec("PRAGMA wal_checkpoint(TRUNCATE)");
  std::filesystem::copy_file(store, copy);
  auto reset = [&] {
    for (const char* f : {"-wal", "-shm"}) std::filesystem::remove(store + f);
    std::filesystem::copy_file(copy, store, std::filesystem::copy_options::overwrite_existing);
    for (const char* f : {"TDITemp.dat", "TDTemp.dat", "TDCommit.dat"}) std::filesystem::remove(dir + f);
    WriteRaw(dir, s.raw);
  };
  auto action = [&] {
    CADOConn conn;
    int count = 50030;
    StartupSweep(conn, count, dir).Finish();
    conn.Disconnect();
    FinishRawRewrites();
    return true;
  };
  auto check = [&](const std::string& where, bool) {
    ASSERT_TRUE(RecoverRawRewrite(dir)) << where;
    EXPECT_EQ(RawScalar("pragma integrity_check"), "ok") << where;
    const int rows = RawCount("select count(*) from Person");
    EXPECT_TRUE(rows == 50000 || rows == 50030) << where << ": " << rows;
    const std::set<std::string> left = [&] {
      const auto k = Keys(ReadRaw(dir));
      return std::set<std::string>(k.begin(), k.end());
    }();
    for (const std::string& k : s.staying) EXPECT_TRUE(left.count(k)) << where << ": " << k;
    if (rows == 50030) {
      for (const char* k : {"20240101 1", "20240101 2", "2024010130"}) {
        EXPECT_TRUE(left.count(k)) << where << ": " << k;
      }
    }
    CADOConn conn;
    int count = rows;
    StartupSweep(conn, count, dir).Finish();
    conn.Disconnect();
    FinishRawRewrites();
    ExpectOnly(s.raw, s.staying, where + ", the next start");
  };
  support::EachPowerCut({folder.path().string()}, reset, action, check, support::CutPoints::AfterEachFlush);
}

}  // namespace
