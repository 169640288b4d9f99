// The check of the data store before anything writes into it, and the store left as it is when
// it fails: each kind of odd store is told apart, and neither the check nor the program's
// connections afterwards change a byte of it or make a file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/data_store.h"
#include "core/db_errors.h"
#include "core/store_check.h"
#include "platform/db/connection.h"
#include "program_folder.h"
#include "tests/support/store_damage.h"

namespace {

namespace fs = std::filesystem;

// Every file below `folder`, with its fingerprint.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = support::FileFingerprint(e.path().string());
  return files;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// `n` bytes that are not all zero (a journal's or log's pages hold data).
std::string SomeBytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 1);
  return s;
}

void Exec(const std::string& path, const std::string& sql) {
  db::Connection c;
  ASSERT_TRUE(c.Open(path)) << c.LastError();
  ASSERT_TRUE(c.Execute(sql)) << c.LastError();
}

class StoreCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AppSettings;
    ClearRecentDbErrors();
    ASSERT_TRUE(CreateDataStoreIfMissing());
    // The language is one no default gives, so reading it proves it was read from this store.
    RawExec("update SysSetting set SLanguage=3");
    RawExec("insert into Person(SampleNo, TestDate, WBC) values('7', '2026-12-01', '5.2')");
  }
  void TearDown() override {
    LeaveStoreAsItIs("");
    AppSettings = saved_;
  }
  // A copy of the sound store in a folder of its own, named as the program names it.
  std::string CopyOfTheStore(const std::string& name) {
    const fs::path dir = folder_.path() / name;
    fs::create_directories(dir);
    const std::string path = (dir / "Vantorium.mdb").string();
    fs::copy_file(DatabasePath(), path);
    return path;
  }
  TempProgramFolder folder_;
  AppSettingsValues saved_;
};

TEST_F(StoreCheckTest, EachKindOfStoreIsToldWithoutAChangeOnTheDisk) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    StoreFault fault;
    std::string detail;  // "*": any text but an empty one
    std::vector<std::string> missing;
    int language;
  } cases[] = {
      {"sound", [](const std::string&) {}, StoreFault::kNone, "", {}, 3},
      {"empty alone", [](const std::string& p) { fs::resize_file(p, 0); }, StoreFault::kNone, "", {}, -1},
      {"empty beside empty logs",
       [](const std::string& p) {
         fs::resize_file(p, 0);
         WriteBytes(p + "-wal", "");
         WriteBytes(p + "-journal", "");
       },
       StoreFault::kNone, "", {}, -1},
      {"empty beside a journal that holds changes",
       [](const std::string& p) {
         const std::string journal = support::JournalOf(p, "delete from Person");
         fs::resize_file(p, 0);
         WriteBytes(p + "-journal", journal);
       },
       StoreFault::kEmptyWithLog, "Vantorium.mdb-journal", {}, -1},
      {"empty beside a log that holds changes",
       [](const std::string& p) {
         const std::string log = support::CommittedLogOf(p, "delete from Person");
         fs::resize_file(p, 0);
         WriteBytes(p + "-wal", log);
       },
       StoreFault::kEmptyWithLog, "Vantorium.mdb-wal", {}, -1},
      // Bytes that begin no journal nor log: the engine reads nothing back from them.
      {"empty beside a journal and a log of bytes that are neither",
       [](const std::string& p) {
         fs::resize_file(p, 0);
         WriteBytes(p + "-journal", SomeBytes(23552));
         WriteBytes(p + "-wal", SomeBytes(4152));
       },
       StoreFault::kNone, "", {}, -1},
      {"not a database", [](const std::string& p) { WriteBytes(p, std::string(4096, 'x')); }, StoreFault::kNotAStore,
       "", {}, -1},
      {"header cut short", [](const std::string& p) { fs::resize_file(p, 60); }, StoreFault::kNotAStore, "", {}, -1},
      // The settings table still reads: the operator is told in the store's language.
      {"a damaged page", [](const std::string& p) { support::DamageTablePage(p, "Person"); }, StoreFault::kDamaged,
       "*", {}, 3},
      {"two tables missing",
       [](const std::string& p) {
         Exec(p, "drop table Doctor");
         Exec(p, "drop table XBQCRunResult");
       },
       StoreFault::kMissingTables, "", {"Doctor", "XBQCRunResult"}, 3},
      {"the settings table missing", [](const std::string& p) { Exec(p, "drop table SysSetting"); },
       StoreFault::kMissingTables, "", {"SysSetting"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = CopyOfTheStore(c.name);
    c.make(path);
    const auto before = FolderFiles(fs::path(path).parent_path());
    const StoreCheck check = CheckStoreFile(path);
    EXPECT_EQ(check.fault, c.fault);
    if (c.detail == "*")
      EXPECT_FALSE(check.detail.empty());
    else
      EXPECT_EQ(check.detail, c.detail);
    EXPECT_EQ(check.missing, c.missing);
    EXPECT_EQ(check.language, c.language);
    EXPECT_EQ(FolderFiles(fs::path(path).parent_path()), before) << "the check changed or made a file";
  }
}

// A log or journal beside the store stops the start only when it holds something the engine would
// read back into it: a journal that begins with its header, a log with a committed run of frames.
// An empty one, or a journal zeroed whole (4096 bytes of nothing, which the engine does not call
// hot), leaves an empty store to be made anew and a sound one to be used; one that holds changes
// is kept beside an empty store (the engine would delete it on its first open), and read into a
// sound one, whose own it is.
TEST_F(StoreCheckTest, ALogStopsTheStoreOnlyWhenItHoldsWhatTheEngineWouldReadBack) {
  const std::string sound = CopyOfTheStore("source"), journalled = CopyOfTheStore("journalled");
  const std::string change = "update SysSetting set SLanguage=4";
  struct Log {
    const char* name;
    const char* tail;
    std::string bytes;
    bool holdsChanges;
    std::string store;  // the sound store the log is beside (a journal's own)
  };
  const std::string journal = support::JournalOf(journalled, change);
  const Log logs[] = {
      {"an empty journal", "-journal", "", false, sound},
      {"a zeroed 4096-byte journal", "-journal", std::string(4096, '\0'), false, sound},
      {"a journal with its header", "-journal", journal, true, journalled},
      {"a log with committed frames", "-wal", support::CommittedLogOf(sound, change), true, sound},
  };
  for (const Log& log : logs) {
    for (const bool empty : {true, false}) {
      SCOPED_TRACE(std::string(log.name) + (empty ? ", the store empty" : ", the store sound"));
      const fs::path dir = folder_.path() / (std::string(log.name) + (empty ? " empty" : " sound"));
      fs::create_directories(dir);
      const std::string path = (dir / "Vantorium.mdb").string();
      fs::copy_file(log.store, path);
      if (empty) fs::resize_file(path, 0);
      WriteBytes(path + log.tail, log.bytes);
      const bool kept = empty && log.holdsChanges;
      EXPECT_EQ(db::LogWithChanges(path).empty(), !log.holdsChanges);
      EXPECT_EQ(db::EmptyBesideALog(path), kept);
      const StoreCheck check = CheckStoreFile(path);
      EXPECT_EQ(check.fault, kept ? StoreFault::kEmptyWithLog : StoreFault::kNone) << check.detail;
      EXPECT_EQ(check.detail, kept ? std::string("Vantorium.mdb") + log.tail : std::string());
      // A sound store reads its own change through its log; a journal's change, never committed,
      // is undone.
      EXPECT_EQ(check.language, empty ? -1 : std::string(log.tail) == "-wal" ? 4 : 3);
      if (kept) {
        EXPECT_EQ(support::FileBytes(path + log.tail), log.bytes);
        db::Connection refused;
        EXPECT_FALSE(refused.Open(path));
        EXPECT_EQ(support::FileBytes(path + log.tail), log.bytes);
      }
    }
  }
}

// A program killed with its last changes in the log only: the check reads them through the log
// (the language changed there is the one it reads), finds the store sound, and leaves the store
// and its log as they were.
TEST_F(StoreCheckTest, ChangesOnlyInTheLogOfAKilledProgramAreReadAndKept) {
  const std::string path = CopyOfTheStore("killed");
  const fs::path copy = folder_.path() / "copied";
  fs::create_directories(copy);
  {
    db::Connection c;
    ASSERT_TRUE(c.Open(path)) << c.LastError();
    ASSERT_TRUE(c.Execute("pragma wal_autocheckpoint=0"));
    ASSERT_TRUE(c.Execute("update SysSetting set SLanguage=4"));
    // The files as a kill leaves them: the connection is still open.
    for (const char* suffix : {"", "-wal", "-shm"})
      fs::copy_file(path + suffix, copy / (std::string("Vantorium.mdb") + suffix));
  }
  const std::string killed = (copy / "Vantorium.mdb").string();
  ASSERT_GT(fs::file_size(killed + "-wal"), 0u);
  const std::string store = support::FileBytes(killed), log = support::FileBytes(killed + "-wal");
  const StoreCheck check = CheckStoreFile(killed);
  EXPECT_EQ(check.fault, StoreFault::kNone);
  EXPECT_EQ(check.language, 4);
  EXPECT_EQ(support::FileBytes(killed), store);
  EXPECT_EQ(support::FileBytes(killed + "-wal"), log);
}

// A store kept with a rollback journal (one of an older program) killed in the middle of a change
// that already reached the file: read without its journal the file is half changed. The check lets
// the engine undo the change first and then finds the store sound, holding what it held before.
TEST_F(StoreCheckTest, AnUnfinishedChangeInARollbackJournalIsUndoneBeforeTheCheck) {
  const std::string path = CopyOfTheStore("rollback");
  Exec(path, "with recursive n(i) as (select 1 union all select i+1 from n where i < 3000) "
             "insert into Person(SampleNo, TestDate, WBC) select cast(i + 100 as text), '2026-12-02', '4.0' from n");
  {
    db::Connection c;
    db::OpenOptions o;
    o.keepJournalMode = true;
    ASSERT_TRUE(c.Open(path, o)) << c.LastError();
    ASSERT_TRUE(c.Execute("pragma journal_mode=DELETE"));
  }
  const fs::path copy = folder_.path() / "rollback_killed";
  fs::create_directories(copy);
  {
    db::Connection c;
    db::OpenOptions o;
    o.keepJournalMode = true;
    ASSERT_TRUE(c.Open(path, o)) << c.LastError();
    // A cache of a few pages: the change spills into the file before its commit.
    ASSERT_TRUE(c.Execute("pragma cache_size=5"));
    ASSERT_TRUE(c.Begin());
    ASSERT_TRUE(c.Execute("update Person set WBC='9.9', Name='a name long enough to grow every row of the table'"));
    for (const char* suffix : {"", "-journal"})
      fs::copy_file(path + suffix, copy / (std::string("Vantorium.mdb") + suffix));
    c.Rollback();
  }
  const std::string killed = (copy / "Vantorium.mdb").string();
  ASSERT_GT(fs::file_size(killed + "-journal"), 0u);
  {
    // The premise: the file alone holds part of the change.
    db::Connection alone;
    ASSERT_TRUE(alone.Open(killed, {.lookOnly = true})) << alone.LastError();
    auto rs = alone.OpenRecordset("select count(*) from Person where WBC='9.9'");
    ASSERT_TRUE(rs->IsOpen()) << alone.LastError();
    ASSERT_GT(rs->Field(0).AsInt(0), 0);
  }
  const StoreCheck check = CheckStoreFile(killed);
  EXPECT_EQ(check.fault, StoreFault::kNone) << check.detail;
  EXPECT_EQ(check.language, 3);
  db::Connection after;
  ASSERT_TRUE(after.Open(killed, {.readOnly = true}));
  auto rs = after.OpenRecordset("select count(*) from Person where WBC='9.9'");
  ASSERT_TRUE(rs->IsOpen()) << after.LastError();
  EXPECT_EQ(rs->Field(0).AsInt(-1), 0);
}

// While the store is left as it is, the program's connections read it but change nothing on the
// disk: a statement is refused with the text it was left with, and nothing is made beside it.
TEST_F(StoreCheckTest, AStoreLeftAsItIsIsReadAndNeverWritten) {
  const auto before = FolderFiles(folder_.path());
  LeaveStoreAsItIs("Not saved");
  {
    CADOConn conn;
    RecordsetPtr& rs = conn.OpenRecordset("select WBC from Person where SampleNo='7'");
    ASSERT_TRUE(conn.RecordsetOpen()) << conn.LastError();
    EXPECT_EQ(rs->Field(0).AsText(), "5.2");
    conn.CloseRecordset();
    for (const char* sql : {"insert into SysLog values('2026-12-12','08:00:00','Startup','Normal')",
                            "alter table Person add column Extra text", "delete from Person"}) {
      SCOPED_TRACE(sql);
      ClearRecentDbErrors();
      EXPECT_EQ(conn.Execute(sql), 0);
      EXPECT_EQ(RecentDbErrors(), std::vector<std::string>{"Not saved"});
    }
    // A change made on the connection itself (in a transaction of its own): refused by the
    // engine on the look-only connection, and told with the same text.
    {
      db::Transaction t(conn.Connection());
      EXPECT_FALSE(t.Begun() && conn.Connection().Execute("delete from Person") && t.Commit());
      ClearRecentDbErrors();
      ReportDbError(conn.Connection().LastError());
      EXPECT_EQ(RecentDbErrors(), std::vector<std::string>{"Not saved"}) << conn.Connection().LastError();
    }
    // A failed read is no refused write: it is told once, in the operator's words (the engine's
    // English means nothing to them), and the ones after it are only recorded as the engine said.
    AppSettings.LanguageIndex = 1;
    ClearRecentDbErrors();
    conn.OpenRecordset("select * from NoSuchTable");
    conn.OpenRecordset("select * from NoOtherTable");
    EXPECT_EQ(RecentDbErrors(), (std::vector<std::string>{
                                    "Not read: the data store Vantorium.mdb, which the start-up found unfit, cannot "
                                    "be read. Restore a backup with \"Data Recovery\".",
                                    "no such table: NoOtherTable"}));
    conn.Disconnect();
  }
  EXPECT_EQ(FolderFiles(folder_.path()), before);
  // A store that passed the check again (a restored one) is written as ever.
  LeaveStoreAsItIs("");
  CADOConn conn;
  EXPECT_EQ(conn.Execute("delete from Person"), 1);
  conn.Disconnect();
  EXPECT_EQ(RawScalar("select count(*) from Person"), "0");
}

}  // namespace
