// A power cut at each durable step of a backup and of a restore. After a restore cut off the
// program's start-up finishes or leaves it: the live store, raw files and settings are all the
// old ones or all the restored ones, never a mixture, a restore reported finished is in place,
// every row has its own raw record, and the next count is stored. A backup cut off leaves the
// older backup in its folder or the new one, whole; one reported finished is the new one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "app/screens/backup_files.h"
#include "app/screens/backup_set.h"
#include "app/screens/cut_off_work.h"
#include "app/screens/restore_check.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/db_errors.h"
#include "core/startup_notices.h"
#include "core/store_check.h"
#include "platform/sys/program_dir.h"
#include "tests/support/power_cut.h"
#include "tests/support/program_folder.h"
#include "counted_results.h"

namespace fs = std::filesystem;

namespace {

using counted::RecordOf;
using counted::RowsWithTheirRecords;
using counted::SaveCount;

std::string Bytes(const fs::path& p) { return support::FileBytes(p.string()); }

class BackupPowerCut : public ::testing::Test {
 protected:
  // The program folder holds samples 1 and 2 and settings "live"; `good` a backup of samples
  // 1, 2 and 3 with settings "backup".
  void SetUp() override {
    {
      CADOConn conn;
      SaveCount(conn, dir, 1);
      SaveCount(conn, dir, 2);
      SaveCount(conn, dir, 3);
    }
    folder.write("Setting.ini", "[Setting]\nFROM=backup\n");
    const CopyOutcome out = BackupProgramFiles(dir, good.string());
    ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
    fs::rename(good / "Vantorium.mdb", good / "vantorium.mdb");
  }
  void MakeLive() {
    for (const char* leftover : {"TD.dat", "TDI.dat"}) fs::remove(folder.path() / leftover);
    support::ExecSql("delete from Person");
    support::ExecSql("delete from SysLog");
    CADOConn conn;
    SaveCount(conn, dir, 1);
    SaveCount(conn, dir, 2);
    folder.write("Setting.ini", "[Setting]\nFROM=live\n");
  }
  // What the program's start-up does with the files, in its order; what it found of a backup
  // or a restore cut off, with what it told of it (the texts kept for the box at the start's end).
  CutOffWork Start(const std::string& where, std::vector<std::string>* told = nullptr) {
    ClearRecentDbErrors();
    TakeStartupNotices();
    const CutOffWork found = SettleCutOffWork(sys::ProgramDir());
    EXPECT_NE(found.restore, CutRestore::kFailed) << where << ": " << found.restoreError;
    ClearStaleBackupStaging(sys::ProgramDir());
    {
      CADOConn conn;
      EXPECT_TRUE(RunCoreStartup(conn)) << where;
      AppSettings.LanguageIndex = 1;  // the texts compared are the English ones
      TellCutOffWork(conn, found);
    }
    std::string error;
    EXPECT_TRUE(analyzer::RecoverRawRewrite(dir, &error)) << where << ": " << error;
    EXPECT_EQ(support::QueryText("pragma integrity_check"), "ok") << where;
    const std::vector<std::string> notices = TakeStartupNotices();
    if (told) *told = notices;
    return found;
  }

  support::ScratchProgramFolder folder{"quorvex_backup_cut_"};
  const std::string dir = folder.folder();
  fs::path good = folder.path() / "good";
};

// A start tells a cut recovery finished only where the program's own record of one stands (the
// switch's marker: a recovery cut after its files switched, before it removed what it kept aside),
// and removes only the files that record names. With no recovery recorded, the administrator's
// copies beside a sound store (Setting.ini.old kept before editing Setting.ini by hand, a log
// kept as Vantorium.mdb-wal.old) are neither taken for a recovery nor removed.
TEST_F(BackupPowerCut, AStartTellsARecoveryOnlyAfterOneAndRemovesOnlyWhatItKeptAside) {
  const fs::path marker = folder.path() / kRestoreSwitchMarker;
  for (const std::string name : {"Setting.ini.old", "TDI.dat.old", "TD.dat.old", "Vantorium.mdb-wal.old",
                                 "Vantorium.mdb-shm.old", "Vantorium.mdb-journal.old"}) {
    for (const bool recorded : {false, true}) {
      const std::string where = name + (recorded ? ", a cut recovery recorded" : ", none recorded");
      SCOPED_TRACE(where);
      MakeLive();
      folder.write(name, "kept by hand: " + name);
      if (recorded) folder.write(kRestoreSwitchMarker, "restore\n");
      std::vector<std::string> told;
      const CutOffWork found = Start(where, &told);
      EXPECT_EQ(found.restore, recorded ? CutRestore::kFinished : CutRestore::kNone);
      EXPECT_EQ(told, recorded ? std::vector<std::string>{"The data recovery cut off when the program last ended was "
                                                          "finished at this start: the backup's data are in place."}
                               : std::vector<std::string>{});
      EXPECT_EQ(support::QueryText("select group_concat(Event || ': ' || Result) from SysLog"),
                recorded ? "Recovery: Cut off, finished at the start" : "");
      EXPECT_EQ(fs::exists(folder.path() / name), !recorded);
      if (!recorded) EXPECT_EQ(Bytes(folder.path() / name), "kept by hand: " + name);
      EXPECT_FALSE(fs::exists(marker));
      // The live files are as they were.
      EXPECT_EQ(RowsWithTheirRecords(dir, where), "1,2");
      EXPECT_EQ(Bytes(folder.path() / "Setting.ini"), "[Setting]\nFROM=live\n");
      fs::remove(folder.path() / name);
    }
  }
}

TEST_F(BackupPowerCut, ACutAtEachStepOfARestoreLeavesTheOldFilesOrTheRestoredOnes) {
  std::unique_ptr<CADOConn> screen;  // the program's connection stays open through a restore
  auto reset = [&] {
    screen.reset();
    MakeLive();
    screen = std::make_unique<CADOConn>();
    ASSERT_EQ(screen->Execute("update SysSetting set SLanguage=1"), 1);
  };
  auto action = [&] {
    const bool ok = RestoreProgramFiles(dir, good.string()).ok();
    screen.reset();
    return ok;
  };
  int finished = 0, dropped = 0;
  auto check = [&](const std::string& where, bool saidRestored) {
    std::vector<std::string> told;
    const CutOffWork found = Start(where, &told);
    const std::string rows = RowsWithTheirRecords(dir, where);
    const std::string settings = Bytes(folder.path() / "Setting.ini");
    const bool restored = rows == "1,2,3";
    EXPECT_TRUE(restored || rows == "1,2") << where << ": rows " << rows;
    // What became of the restore is told: finished when its files are in place and it had not
    // said so, never when they are not.
    if (restored && !saidRestored) {
      EXPECT_EQ(found.restore, CutRestore::kFinished) << where;
    }
    if (!restored) {
      EXPECT_TRUE(found.restore == CutRestore::kNone || found.restore == CutRestore::kDropped) << where;
    }
    finished += found.restore == CutRestore::kFinished;
    dropped += found.restore == CutRestore::kDropped;
    const std::string toldText = CutOffRestoreText(1, found.restore, "");
    EXPECT_EQ(told, toldText.empty() ? std::vector<std::string>() : std::vector<std::string>{toldText}) << where;
    const char* const row = found.restore == CutRestore::kFinished  ? "Cut off, finished at the start"
                            : found.restore == CutRestore::kDropped ? "Cut off, dropped"
                                                                    : "";
    EXPECT_EQ(support::QueryText("select coalesce(group_concat(Result),'') from SysLog where Event='Recovery'"), row)
        << where;
    // The settings go with the store: all the restored files or none of them.
    EXPECT_EQ(settings, restored ? "[Setting]\nFROM=backup\n" : "[Setting]\nFROM=live\n") << where;
    EXPECT_EQ(fs::file_size(folder.path() / "TDI.dat"), (restored ? 3u : 2u) * analyzer::kRawIndexRecordSize) << where;
    if (saidRestored) {
      EXPECT_TRUE(restored) << where;
    }
    for (const auto& e : fs::directory_iterator(folder.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.find(".restore") == std::string::npos && name.find(".old") == std::string::npos &&
                  name != kRestoreSwitchMarker)
          << where << ": " << name << " is left";
    }
    // The next count is stored with its own record.
    {
      CADOConn conn;
      SaveCount(conn, dir, 7);
    }
    EXPECT_EQ(RowsWithTheirRecords(dir, where + ", then a count"), (restored ? "1,2,3,7" : "1,2,7")) << where;
  };
  support::EachPowerCut({dir, good.string()}, reset, action, check);
  EXPECT_GT(finished, 0);
  EXPECT_GT(dropped, 0);
}

// The same over a store the start left as it is, one the engine cannot read (its first page
// zeroed, as a power cut can leave it, beside a log holding bytes): the restore replaces it as a
// file. After a cut at any step the next start finds the old file and its log byte for byte with
// the old raw files and settings, or the backup's store, raw files and settings; nothing of the
// replacement is left, and a start that finishes it says so.
TEST_F(BackupPowerCut, ACutAtEachStepOfARestoreOverAStoreLeftAsItIsLeavesItOrTheRestoredOne) {
  const std::string store = DatabasePath();
  std::string oldFile, oldLog;
  auto reset = [&] {
    LeaveStoreAsItIs("");
    ForgetThreadStoreConnection();
    // A sound store under the live results first (the last cut may have left the unfit one).
    for (const char* tail : {"-wal", "-shm", "-journal"}) fs::remove(store + tail);
    fs::copy_file(good / "vantorium.mdb", store, fs::copy_options::overwrite_existing);
    MakeLive();
    ForgetThreadStoreConnection();
    fs::remove(store + "-shm");
    std::string bytes = Bytes(store);
    ASSERT_GT(bytes.size(), 4096u);
    std::fill(bytes.begin(), bytes.begin() + 4096, '\0');
    std::ofstream(store, std::ios::binary | std::ios::trunc) << bytes;
    std::string log(8232, '\0');
    for (size_t i = 0; i < log.size(); ++i) log[i] = static_cast<char>(i % 251 + 1);
    std::ofstream(store + "-wal", std::ios::binary | std::ios::trunc) << log;
    oldFile = bytes;
    oldLog = log;
    // As the start on it left it.
    LeaveStoreAsItIs(StoreNotWrittenText(1));
  };
  auto action = [&] { return RestoreProgramFiles(dir, good.string()).ok(); };
  int finished = 0, old = 0;
  auto check = [&](const std::string& where, bool saidRestored) {
    // The next start: nothing of this run is left but the files.
    LeaveStoreAsItIs("");
    ForgetThreadStoreConnection();
    const CutOffWork found = SettleCutOffWork(sys::ProgramDir());
    EXPECT_NE(found.restore, CutRestore::kFailed) << where << ": " << found.restoreError;
    DropReplaceLeftovers({store});
    const bool restored = Bytes(store) != oldFile;
    if (restored) {
      ++finished;
      EXPECT_EQ(support::QueryText("pragma integrity_check"), "ok") << where;
      EXPECT_EQ(RowsWithTheirRecords(dir, where), "1,2,3") << where;
      EXPECT_EQ(Bytes(folder.path() / "Setting.ini"), "[Setting]\nFROM=backup\n") << where;
      if (!saidRestored) EXPECT_EQ(found.restore, CutRestore::kFinished) << where;
    } else {
      ++old;
      EXPECT_FALSE(saidRestored) << where;
      EXPECT_EQ(Bytes(store + "-wal"), oldLog) << where;
      EXPECT_TRUE(found.restore == CutRestore::kNone || found.restore == CutRestore::kDropped) << where;
      EXPECT_EQ(Bytes(folder.path() / "Setting.ini"), "[Setting]\nFROM=live\n") << where;
      EXPECT_EQ(fs::file_size(folder.path() / "TDI.dat"), 2u * analyzer::kRawIndexRecordSize) << where;
    }
    for (const auto& e : fs::directory_iterator(folder.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.find(".restore") == std::string::npos && name.find(".old") == std::string::npos &&
                  name.find(".tmp") == std::string::npos && name != kRestoreSwitchMarker)
          << where << ": " << name << " is left";
    }
  };
  support::EachPowerCut({dir, good.string()}, reset, action, check);
  EXPECT_GT(finished, 0);
  EXPECT_GT(old, 0);
  LeaveStoreAsItIs("");
}

// The backup is written over an older one (the `good` set): after the cut the folder holds that
// set or the new one, whole, and a restore from it brings back one of them with its settings.
TEST_F(BackupPowerCut, ACutAtEachStepOfABackupLeavesAReportedBackupWhole) {
  const fs::path target = folder.path() / "target";
  auto reset = [&] {
    fs::remove_all(target);
    fs::copy(good, target);
    MakeLive();
  };
  auto action = [&] { return BackupProgramFiles(dir, target.string()).ok(); };
  int named = 0;
  auto check = [&](const std::string& where, bool saidDone) {
    std::vector<std::string> told;
    const CutOffWork found = Start(where, &told);
    // Files a cut-off backup left in its folder are named at the next start, with the folder.
    bool partsLeft = false;
    for (const auto& e : fs::directory_iterator(target))
      partsLeft = partsLeft || e.path().filename().string().find(kBackupStagedSuffix) != std::string::npos;
    if (partsLeft) {
      EXPECT_EQ(found.backupFolder, target.string()) << where;
    }
    if (!found.backupFolder.empty()) {
      ++named;
      EXPECT_EQ(found.backupFolder, target.string()) << where;
      EXPECT_EQ(told, std::vector<std::string>{CutOffBackupText(1, target.string())}) << where;
      EXPECT_EQ(support::QueryText("select Result from SysLog where Event='Backup'"), "Cut off: " + target.string())
          << where;
    }
    EXPECT_FALSE(fs::exists(folder.path() / kBackupRunningMarker)) << where;
    // The live files are never touched by a backup, and nothing it staged is left beside them.
    EXPECT_EQ(RowsWithTheirRecords(dir, where), "1,2") << where;
    for (const auto& e : fs::directory_iterator(folder.path()))
      EXPECT_EQ(e.path().filename().string().rfind("BackupStaging", 0), std::string::npos) << where << ": " << e.path();
    EXPECT_EQ(Bytes(folder.path() / "Setting.ini"), "[Setting]\nFROM=live\n") << where;
    if (!saidDone) return;
    EXPECT_EQ(Bytes(target / "Setting.ini"), "[Setting]\nFROM=live\n") << where;
    EXPECT_EQ(Bytes(target / "TD.dat"), RecordOf(1) + RecordOf(2)) << where;
    EXPECT_EQ(Bytes(target / "TDI.dat"), Bytes(folder.path() / "TDI.dat")) << where;
    std::string why;
    EXPECT_TRUE(IsProgramStore((target / "Vantorium.mdb").string(), &why)) << where << ": " << why;
    sqlite3* db = nullptr;
    sqlite3_open_v2((target / "Vantorium.mdb").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select group_concat(SampleNo) from Person", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << where;
    const unsigned char* t = sqlite3_column_text(st, 0);
    EXPECT_EQ(t ? std::string(reinterpret_cast<const char*>(t)) : "", "1,2") << where;
    sqlite3_finalize(st);
    sqlite3_close(db);
  };
  auto checkSet = [&](const std::string& where, bool saidDone) {
    check(where, saidDone);
    // A restore from the folder takes the older set or the new one, never a mixture.
    folder.write("Setting.ini", "[Setting]\nFROM=other\n");
    const CopyOutcome out = RestoreProgramFiles(dir, target.string());
    EXPECT_TRUE(out.ok()) << where << ": " << (out.failed.empty() ? "" : out.failed[0]);
    const std::string rows = RowsWithTheirRecords(dir, where + ", restored");
    const bool isNew = rows == "1,2";
    EXPECT_TRUE(isNew || rows == "1,2,3") << where << ": " << rows;
    EXPECT_EQ(Bytes(folder.path() / "Setting.ini"), isNew ? "[Setting]\nFROM=live\n" : "[Setting]\nFROM=backup\n")
        << where;
    if (saidDone) {
      EXPECT_TRUE(isNew) << where;
    }
    // The next backup settles what the cut left and succeeds.
    EXPECT_TRUE(BackupProgramFiles(dir, target.string()).ok()) << where;
  };
  support::EachPowerCut({dir, target.string()}, reset, action, checkSet);
  EXPECT_GT(named, 0);
}

}  // namespace

namespace {

// What the operator reads of work cut off, in each language: the folder and the reason in it,
// nothing when nothing was cut off.
TEST(CutOffWorkText, EachLanguageSaysItWithTheFolderOrTheReason) {
  const std::string folder = "/media/usb/QuorvexData", reason = "disk full";
  std::set<std::string> seen;
  for (int l = 0; l < 5; ++l) {
    SCOPED_TRACE(l);
    const std::string backup = CutOffBackupText(l, folder);
    EXPECT_NE(backup.find("\n" + folder + "\n"), std::string::npos) << backup;
    const std::string failed = CutOffRestoreText(l, CutRestore::kFailed, reason);
    EXPECT_NE(failed.find(reason), std::string::npos) << failed;
    EXPECT_EQ(failed.find("%s"), std::string::npos) << failed;
    for (const std::string& t : {backup, failed, CutOffRestoreText(l, CutRestore::kFinished, ""),
                                 CutOffRestoreText(l, CutRestore::kDropped, "")})
      EXPECT_TRUE(seen.insert(t).second) << "the same text twice: " << t;
    EXPECT_EQ(CutOffRestoreText(l, CutRestore::kNone, ""), "");
    EXPECT_EQ(CutOffBackupText(l, ""), "");
  }
}

}  // namespace
