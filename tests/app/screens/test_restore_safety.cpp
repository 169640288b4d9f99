// A restore replaces the store, the raw-data files and the settings all together or not at all,
// and a backup never writes into the folder of the live files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/screens/backup_files.h"
#include "app/screens/backup_set.h"
#include "core/ado_conn.h"
#include "core/store_check.h"
#include "counted_results.h"
#include "tests/support/io_faults.h"
#include "tests/support/program_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& p) { return support::FileBytes(p.string()); }

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

std::string Dump(const std::string& path) { return counted::StoreDump(path); }

std::string IndexRecords(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    std::string key = "20261209 " + std::to_string(i);
    key.resize(32, '\0');
    s += key;
  }
  return s;
}

// The live files and a good backup of different data, with an open connection of the program.
class RestoreSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backup: 3 raw records, its own settings, a log row and a result row of its own.
    support::ExecSql("delete from SysLog; insert into SysLog values('2026-12-9','08:00:00','Backed','up')");
    support::ExecSql("insert into Person(SampleNo,TestDate) values('3','2026-12-09')");
    Put(folder.path() / "TD.dat", std::string(3 * 2560, 'B'));
    Put(folder.path() / "TDI.dat", IndexRecords(3));
    Put(folder.path() / "Setting.ini", "[Setting]\nFROM=backup\n");
    const CopyOutcome out = BackupProgramFiles(folder.folder(), good.string());
    ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
    fs::rename(good / "Vantorium.mdb", good / "vantorium.mdb");
    backupDump = Dump((good / "vantorium.mdb").string());

    MakeLive();
    liveDump = Dump(DatabasePath());
    ASSERT_NE(liveDump, backupDump);
    ASSERT_EQ(conn.Execute("insert into SysLog values('2026-12-10','09:00:00','Open','conn')"), 1);
    liveDump = Dump(DatabasePath());
  }
  void TearDown() override { conn.Disconnect(); }

  void MakeLive() {
    support::ExecSql("delete from Person; delete from SysLog; insert into SysLog values('2026-12-10','08:00:00','Live','x')");
    Put(folder.path() / "TD.dat", std::string(2 * 2560, 'L'));
    Put(folder.path() / "TDI.dat", IndexRecords(2));
    Put(folder.path() / "Setting.ini", "[Setting]\nFROM=live\n");
  }

  // The live files as they were before the restore, or as the backup holds them; nothing of a
  // restore is left beside them.
  void ExpectLive(const std::string& where) {
    EXPECT_EQ(Dump(DatabasePath()), liveDump) << where;
    EXPECT_EQ(Bytes(folder.path() / "TD.dat"), std::string(2 * 2560, 'L')) << where;
    EXPECT_EQ(Bytes(folder.path() / "TDI.dat"), IndexRecords(2)) << where;
    EXPECT_EQ(Bytes(folder.path() / "Setting.ini"), "[Setting]\nFROM=live\n") << where;
    ExpectNoLeftovers(where);
  }
  void ExpectRestored(const std::string& where) {
    EXPECT_EQ(Dump(DatabasePath()), backupDump) << where;
    EXPECT_EQ(Bytes(folder.path() / "TD.dat"), std::string(3 * 2560, 'B')) << where;
    EXPECT_EQ(Bytes(folder.path() / "TDI.dat"), IndexRecords(3)) << where;
    EXPECT_EQ(Bytes(folder.path() / "Setting.ini"), "[Setting]\nFROM=backup\n") << where;
    ExpectNoLeftovers(where);
  }
  void ExpectNoLeftovers(const std::string& where) {
    for (const auto& e : fs::directory_iterator(folder.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.find(".restore") == std::string::npos && name.find(".old") == std::string::npos)
          << where << ": " << name;
    }
  }

  support::ScratchProgramFolder folder{"quorvex_restore_"};
  fs::path good = folder.path() / "good";
  std::string backupDump, liveDump;
  CADOConn conn;  // a connection of the program stays open on the live store
};

TEST_F(RestoreSafety, GoodBackupReplacesEverythingAndTheOpenConnectionSeesIt) {
  const CopyOutcome out = RestoreProgramFiles(folder.folder(), good.string());
  ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
  ExpectRestored("good backup");
  RecordsetPtr& rs = conn.OpenRecordset("select Event from SysLog");
  ASSERT_TRUE(conn.RecordsetOpen());
  EXPECT_EQ(rs->Field(0).AsText(), "Backed");
  conn.CloseRecordset();
}

namespace {

// A thread of the program that keeps its store connection for its life (the LIS link's, a save
// worker's): each step runs on it, in turn, with the CADOConn it keeps connected.
class KeptThread {
 public:
  KeptThread() : thread_([this] { Serve(); }) {}
  ~KeptThread() {
    Run([this] {
      conn_.Disconnect();
      done_ = true;
    });
    thread_.join();
  }
  void Run(std::function<void()> step) {
    std::unique_lock<std::mutex> l(m_);
    step_ = std::move(step);
    cv_.notify_all();
    cv_.wait(l, [this] { return !step_; });
  }
  CADOConn& Conn() { return conn_; }

 private:
  void Serve() {
    std::unique_lock<std::mutex> l(m_);
    while (!done_) {
      cv_.wait(l, [this] { return static_cast<bool>(step_); });
      step_();
      step_ = nullptr;
      cv_.notify_all();
    }
  }
  CADOConn conn_;
  std::mutex m_;
  std::condition_variable cv_;
  std::function<void()> step_;
  bool done_ = false;
  std::thread thread_;
};

// The column names of "select * from T" on `conn`, joined by blanks.
std::string StarColumns(CADOConn& conn, const std::string& table) {
  RecordsetPtr& rs = conn.OpenRecordset("select * from " + table);
  std::string names;
  if (conn.RecordsetOpen())
    for (int i = 0; i < rs->FieldCount(); ++i) names += (names.empty() ? "" : " ") + rs->FieldName(i);
  conn.CloseRecordset();
  return names;
}

}  // namespace

// Threads that kept their connection (and the statements it prepared) from before a restore see
// the restored store afterwards, whatever its tables' columns were, and what they write lands in
// it: the restore writes into the store's own file, never leaving one of them on a file that is
// no longer the store's.
TEST_F(RestoreSafety, ThreadsThatKeptTheirConnectionSeeTheRestoredStoreAndWriteIntoIt) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "a backup whose system log has a column more" : "a backup of the same tables");
    if (older) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((good / "vantorium.mdb").string().c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, "alter table SysLog add column Extra text", nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db);
      sqlite3_close(db);
      fs::remove(good / kBackupManifest);  // a backup of an earlier program has none
      MakeLive();
    }
    KeptThread worker;
    std::string before, after, columnsBefore, columnsAfter;
    worker.Run([&] {
      columnsBefore = StarColumns(worker.Conn(), "SysLog");
      before = support::QueryText("select group_concat(Event) from SysLog");
    });
    ASSERT_EQ(columnsBefore, "Date Time Event Result");
    EXPECT_EQ(before.rfind("Live", 0), 0u) << before;
    const CopyOutcome out = RestoreProgramFiles(folder.folder(), good.string(), true);
    ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
    worker.Run([&] {
      columnsAfter = StarColumns(worker.Conn(), "SysLog");
      RecordsetPtr& rs = worker.Conn().OpenRecordset("select group_concat(Event) from SysLog");
      if (worker.Conn().RecordsetOpen()) after = rs->Field(0).AsText();
      worker.Conn().CloseRecordset();
      EXPECT_EQ(worker.Conn().Execute("insert into SysLog(Date,Time,Event,Result) values('2026-12-11','10:00:00','After','w')"),
                1);
    });
    EXPECT_EQ(after, "Backed");
    EXPECT_EQ(columnsAfter, older ? "Date Time Event Result Extra" : "Date Time Event Result");
    // The screen's thread and a connection of another program read the worker's row in the store.
    EXPECT_EQ(support::QueryText("select group_concat(Event) from SysLog"), "Backed,After");
    conn.Disconnect();
    worker.Run([&] { worker.Conn().Disconnect(); });
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "select count(*) from SysLog where Event='After'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(other);
    // The next round starts from the live files again.
    support::ExecSql("delete from SysLog where Event='After'");
  }
}

// A store from before the start-up upgrade lacks the upgrade's columns; it is still ours.
TEST_F(RestoreSafety, OlderStoreWithoutTheUpgradeColumnsIsAccepted) {
  fs::remove(good / kBackupManifest);  // such a store comes from an earlier program's backup
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((good / "vantorium.mdb").string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "alter table Person drop column PMARKER1; alter table Person drop column PMARKER2;"
                         "alter table Person drop column CountInputs;"
                         "alter table SysSetting drop column SoakDaysStartDate",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  const CopyOutcome out = RestoreProgramFiles(folder.folder(), good.string());
  EXPECT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
  EXPECT_EQ(support::QueryText("select Event from SysLog"), "Backed");
}

TEST_F(RestoreSafety, BadBackupsAreRefusedAndChangeNothing) {
  auto sql = [&](const std::string& statements) {
    return [this, statements] {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((good / "vantorium.mdb").string().c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    };
  };
  struct Case {
    const char* name;
    std::function<void()> spoil;
    bool missing;  // refused as a missing file rather than a failure
  };
  const std::vector<Case> cases = {
      {"no store", [&] { fs::remove(good / "vantorium.mdb"); }, true},
      {"no TDI.dat", [&] { fs::remove(good / "TDI.dat"); }, true},
      {"no TD.dat", [&] { fs::remove(good / "TD.dat"); }, true},
      {"no Setting.ini", [&] { fs::remove(good / "Setting.ini"); }, true},
      {"the store is a folder", [&] { fs::remove(good / "vantorium.mdb"); fs::create_directory(good / "vantorium.mdb"); }, true},
      {"a database of one unrelated table",
       [&] {
         fs::remove(good / "vantorium.mdb");
         sql("create table Notes(a text); insert into Notes values('x')")();
       },
       false},
      {"a store without its SysLog table", sql("drop table SysLog"), false},
      {"a store whose Person lacks a column",
       sql("drop index if exists PersonWithoutResult; alter table Person drop column WBC"), false},
      {"a text file named as the store", [&] { Put(good / "vantorium.mdb", "not a database at all"); }, false},
      {"a damaged store",
       [&] {
         // The page of the results table is overwritten: the file still opens, its tables are
         // all named, but the engine's check fails.
         sqlite3* db = nullptr;
         sqlite3_open((good / "vantorium.mdb").string().c_str(), &db);
         sqlite3_stmt* st = nullptr;
         sqlite3_prepare_v2(db, "select rootpage from sqlite_master where name='Person'", -1, &st, nullptr);
         ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
         const int page = sqlite3_column_int(st, 0);
         sqlite3_finalize(st);
         sqlite3_prepare_v2(db, "pragma page_size", -1, &st, nullptr);
         sqlite3_step(st);
         const int size = sqlite3_column_int(st, 0);
         sqlite3_finalize(st);
         sqlite3_exec(db, "pragma journal_mode=delete", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         std::fstream f(good / "vantorium.mdb", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(static_cast<std::streamoff>(page - 1) * size + 8);
         f << std::string(static_cast<size_t>(size) - 16, '\x55');
       },
       false},
      {"TDI.dat indexes a record TD.dat does not hold", [&] { Put(good / "TD.dat", std::string(2 * 2560, 'B')); }, false},
      {"TD.dat one byte short", [&] { Put(good / "TD.dat", std::string(3 * 2560 - 1, 'B')); }, false},
  };
  // Checked by their content, as backups of an earlier program (no manifest) are; with the
  // manifest each change would be refused as a file the backup did not write.
  fs::remove(good / kBackupManifest);
  const fs::path pristine = folder.path() / "pristine";
  fs::copy(good, pristine);
  for (const Case& c : cases) {
    fs::remove_all(good);
    fs::copy(pristine, good);
    c.spoil();
    const CopyOutcome out = RestoreProgramFiles(folder.folder(), good.string());
    EXPECT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.missing.empty(), !c.missing) << c.name;
    EXPECT_TRUE(out.copied.empty()) << c.name;
    ExpectLive(c.name);
  }
  // An incomplete index tail is no record: 3 records and 5 bytes still fit 3 data records.
  fs::remove_all(good);
  fs::copy(pristine, good);
  Put(good / "TDI.dat", IndexRecords(3) + "20261");
  const CopyOutcome out = RestoreProgramFiles(folder.folder(), good.string());
  EXPECT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
}

// Every write, flush and rename of the restore fails in turn: the restore either fails with the
// live files as they were, or succeeds with all of them replaced, never a mixture. Over a store
// the start left as it is (its first page zeroed, beside its log) the restore replaces the file
// and keeps the log aside meanwhile: a failure puts the log back under its name, byte for byte.
TEST_F(RestoreSafety, EachFailingStepLeavesTheLiveFilesWhole) {
  const std::string store = DatabasePath();
  // The live store as a file of its own, to start each run over a store left as it is from.
  const std::string sound = (folder.path() / "sound.mdb").string();
  std::string why;
  ASSERT_TRUE(CopyDatabase(store, sound, &why)) << why;
  for (const bool leftAsItIs : {false, true}) {
    SCOPED_TRACE(leftAsItIs ? "a store the start left as it is, beside its log" : "a sound store");
    std::string unfit, log;  // the store file and its log as the start found them
    support::EachStepFailing(
        [&] {
          LeaveStoreAsItIs("");
          if (leftAsItIs) {
            conn.Disconnect();
            ForgetThreadStoreConnection();
            for (const char* tail : {"", "-wal", "-shm", "-journal"}) fs::remove(store + tail);
            fs::copy_file(sound, store);
          }
          MakeLive();
          ASSERT_EQ(conn.Execute("insert into SysLog values('2026-12-10','09:00:00','Open','conn')"), 1);
          ASSERT_EQ(Dump(store), liveDump);
          if (!leftAsItIs) return;
          conn.Disconnect();
          ForgetThreadStoreConnection();
          for (const char* tail : {"-wal", "-shm", "-journal"}) fs::remove(store + tail);
          unfit = Bytes(store);
          ASSERT_GT(unfit.size(), 4096u);
          std::fill(unfit.begin(), unfit.begin() + 4096, '\0');
          Put(store, unfit);
          log.assign(8232, '\0');
          for (size_t i = 0; i < log.size(); ++i) log[i] = static_cast<char>(i % 251 + 1);
          Put(store + "-wal", log);
          LeaveStoreAsItIs(StoreNotWrittenText(1));  // as the start on it leaves it
        },
        [&](std::string* error) {
          const CopyOutcome out = RestoreProgramFiles(folder.folder(), good.string());
          if (!out.failed.empty()) *error = out.failed[0];
          return out.ok();
        },
        [&](const std::string& where, bool ok, const std::string&) {
          if (ok) {
            ExpectRestored(where);
          } else if (!leftAsItIs) {
            ExpectLive(where);
          } else {
            EXPECT_EQ(Bytes(store), unfit) << where;
            EXPECT_EQ(Bytes(store + "-wal"), log) << where;
            EXPECT_EQ(Bytes(folder.path() / "TD.dat"), std::string(2 * 2560, 'L')) << where;
            EXPECT_EQ(Bytes(folder.path() / "Setting.ini"), "[Setting]\nFROM=live\n") << where;
            ExpectNoLeftovers(where);
          }
          if (leftAsItIs) return;
          // The program's connection goes on working on whichever store is in place.
          EXPECT_EQ(conn.Execute("insert into SysLog values('2026-12-10','10:00:00','Next','x')"), 1) << where;
        });
  }
  LeaveStoreAsItIs("");
  ForgetThreadStoreConnection();
}

TEST_F(RestoreSafety, BackupIntoTheFolderOfTheLiveFilesIsRefused) {
  for (const std::string& target : {folder.folder(), folder.path().string(), (folder.path() / "." ).string(),
                                    (folder.path() / "good" / "..").string()}) {
    const CopyOutcome out = BackupProgramFiles(folder.folder(), target);
    EXPECT_TRUE(out.liveFolder) << target;
    EXPECT_FALSE(out.ok()) << target;
    EXPECT_TRUE(out.copied.empty()) << target;
    // The open connection's next row is kept.
    ASSERT_EQ(conn.Execute("insert into SysLog values('2026-12-10','11:00:00','After','x')"), 1);
    conn.Disconnect();
    EXPECT_EQ(support::QueryText("select count(*) from SysLog where Event='After'"), "1") << target;
    support::ExecSql("delete from SysLog where Event='After'");
    ExpectLive(target);
  }
  // Through a link to the program folder as well.
  fs::create_directory_symlink(folder.path(), folder.path().parent_path() / (folder.path().filename().string() + "_link"));
  const std::string link = (folder.path().parent_path() / (folder.path().filename().string() + "_link")).string();
  EXPECT_TRUE(BackupProgramFiles(folder.folder(), link).liveFolder);
  fs::remove(link);
}

}  // namespace
