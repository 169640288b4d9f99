#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <mutex>
#include <thread>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_test_data.h"
#include "analyzer/reagent.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "core/store_check.h"
#include "app/screens/backup_files.h"
#include "app/screens/bak_recover.h"
#include "app/screens/backup_set.h"
#include "controls/busy_work.h"
#include "app/screens/folder_pick.h"
#include "controls/message_box_dlg.h"
#include "core/ado_conn.h"
#include "measurement/kept_limits.h"
#include "platform/db/connection.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/path_map.h"
#include "platform/sys/program_dir.h"
#include "platform/sys/timed_lock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "screen_fixture.h"
#include "tests/support/busy_popup.h"
#include "tests/support/child_process.h"
#include "tests/support/held_io.h"
#include "tests/support/io_faults.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/store_damage.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The staging folders a backup leaves in the program folder ("BackupStaging.<n>"), by name.
std::vector<std::string> StagingLeft(const fs::path& programFolder) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(programFolder))
    if (entry.path().filename().string().rfind("BackupStaging", 0) == 0) left.push_back(entry.path().filename().string());
  return left;
}

// What a screen reads of the store (the first system log event), its lock taken only if it is free
// at once: "<store lock held>" otherwise.
std::string ReadStoreAtOnce() {
  std::unique_lock<sys::RecursiveTimedLock> store(DbLock(), std::try_to_lock);
  if (!store.owns_lock()) return "<store lock held>";
  CADOConn screen;
  RecordsetPtr& rs = screen.OpenRecordset("select Event from SysLog");
  if (!screen.RecordsetOpen()) return "<" + screen.LastError() + ">";
  const std::string event = rs->IsEOF() ? "" : rs->Field(0).AsText();
  screen.CloseRecordset();
  return event;
}

std::string ScalarIn(const std::string& file, const std::string& sql) {
  db::Connection c;
  if (!c.Open(file)) return "<" + c.LastError() + ">";
  auto rs = c.OpenRecordset(sql);
  if (!rs->IsOpen()) return "<" + rs->LastError() + ">";
  return rs->IsEOF() ? "" : rs->Field(0).AsText();
}

class BackupTest : public BackupFolderTest {};

TEST_F(BackupTest, RoundTripWithALiveConnectionWriting) {
  // A connection of the program keeps writing: its rows live in the write-ahead log until a
  // checkpoint, and a plain file copy would miss them.
  CADOConn live;
  ASSERT_EQ(live.Execute("insert into SysLog values('2026-1-5','08:00:00','Before','backup')"), 1);
  const CopyOutcome out = BackupProgramFiles(Folder().string() + "/", backup.string());
  ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
  EXPECT_EQ(ScalarIn((backup / "Vantorium.mdb").string(), "select Event from SysLog"), "Before");
  EXPECT_EQ(ReadFile(backup / "TD.dat"), "raw-1");
  EXPECT_EQ(ReadFile(backup / "TDI.dat"), "index-1");
  EXPECT_EQ(ReadFile(backup / "Setting.ini"), "[Setting]\nSOFTWAREVERSION=0\n");

  ASSERT_EQ(live.Execute("insert into SysLog values('2026-1-5','09:00:00','After','backup')"), 1);
  Write("TD.dat", "raw-2");
  Write("Setting.ini", "changed");
  // The backup folder names the database in lower case; it is found all the same.
  fs::rename(backup / "Vantorium.mdb", backup / "vantorium.mdb");
  const CopyOutcome back = RestoreProgramFiles(Folder().string() + "/", backup.string());
  ASSERT_TRUE(back.ok()) << (back.failed.empty() ? "" : back.failed[0]);
  EXPECT_TRUE(back.missing.empty());
  EXPECT_EQ(ReadFile(Folder() / "TD.dat"), "raw-1");
  EXPECT_EQ(ReadFile(Folder() / "Setting.ini"), "[Setting]\nSOFTWAREVERSION=0\n");
  // The open connection sees the restored data store, not a torn file.
  RecordsetPtr& rs = live.OpenRecordset("select count(*) from SysLog");
  ASSERT_TRUE(live.RecordsetOpen());
  EXPECT_EQ(rs->Field(0).AsText(), "1");
  live.CloseRecordset();
  EXPECT_EQ(Scalar("select Event from SysLog"), "Before");
  EXPECT_EQ(Scalar("pragma integrity_check"), "ok");
}

// The files of a folder, by name, with their size and a hash of their bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string bytes = ReadFile(entry.path());
    files[entry.path().filename().string()] =
        std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return files;
}

// A restore reads the backup without writing beside it: the engine's log and shared index are
// not made in the backup folder (its store is in log mode), and a backup on a read-only medium is
// restored all the same.
TEST_F(BackupTest, ARestoreReadsTheBackupWithoutWritingBesideIt) {
  CADOConn live;
  ASSERT_EQ(live.Execute("insert into SysLog values('2026-1-5','08:00:00','Before','backup')"), 1);
  ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
  const std::map<std::string, std::string> files = FilesIn(backup);
  const auto restore = [&](std::string* said) {
    const CopyOutcome out = RestoreProgramFiles(Folder().string() + "/", backup.string());
    if (!out.ok()) *said = out.failed.empty() ? "a file is missing" : out.failed[0];
    return out.ok() ? 0 : 1;
  };
  for (const bool readOnlyMedium : {false, true}) {
    SCOPED_TRACE(readOnlyMedium ? "a read-only medium" : "a folder that may be written");
    live.Execute("delete from SysLog");
    Write("TD.dat", "raw-2");
    std::string said;
    int status = -1;
    if (!readOnlyMedium) {
      status = restore(&said);
    } else {
      const std::string folder = backup.string();
      const support::ChildEnd end = support::InAProcessOfItsOwn([&](std::string* told) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
          return 91;
        return restore(told);
      });
      if (end.status == 91) {
        std::cout << "[  SKIPPED ] a read-only medium: no read-only mount can be made here\n";
        continue;
      }
      status = end.status;
      said = end.said;
    }
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(FilesIn(backup), files);
    EXPECT_EQ(ReadFile(Folder() / "TD.dat"), "raw-1");
    EXPECT_EQ(Scalar("select group_concat(Event) from SysLog"), "Before");
  }
}

// A start left the store as it is (a page of it damaged): "Data Recovery" stays the way out. The
// restored store passes the check, is written into again (its upgrade, the recovery's row) and
// holds the backup's rows.
TEST_F(BackupTest, ARestoreOntoAStoreLeftAsItIsMakesItWritableAgain) {
  Sql("insert into SysLog values('2026-12-09','08:00:00','Before','backup')");
  ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
  Sql("insert into SysLog values('2026-12-10','08:00:00','After','backup')");
  ASSERT_TRUE(support::DamageTablePage(File("Vantorium.mdb"), "Person"));
  ASSERT_EQ(CheckStoreFile(File("Vantorium.mdb")).fault, StoreFault::kDamaged);
  LeaveStoreAsItIs(StoreNotWrittenText(1));  // as the start-up leaves it
  CBakRecover screen;
  screen.mode = 0;
  std::string finished;
  EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    s.Find(IDC_BAK_FOLDER)->SetWindowText(backup.string());
    s.Press(ui::IDOK);
    EXPECT_EQ(s.MessageBoxText(), "Are you sure to recover the system data?");
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
    EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
    finished = s.MessageBoxText();
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    s.Press(ui::IDCANCEL);
  }));
  const bool leftAsItIs = StoreLeftAsItIs();
  LeaveStoreAsItIs("");
  EXPECT_EQ(finished, "Recovery finished!");
  EXPECT_FALSE(leftAsItIs);
  EXPECT_EQ(Scalar("pragma integrity_check"), "ok");
  EXPECT_EQ(Scalar("select count(*) from Person"), "0");
  EXPECT_EQ(Scalar("select group_concat(Event || '|' || Result) from SysLog"), "Before|backup,Recovery|Finished");
}

// A start that left the store as it is kept the reagent account in memory only. Data Recovery
// that puts a sound store in its place takes it up as a sound start does: the settings row read
// from it, and every booking from then on written to it. The backup holds 500 mL of diluent; two
// counts (17.97 mL each in volume mode) leave 500 - 2 x 17.97 = 464.06 mL, in memory and stored.
TEST_F(BackupTest, ARestoreOntoAStoreLeftAsItIsKeepsTheReagentBookingsThatFollow) {
  Sql("update SysSetting set DiluentVol=500, ReagentAlarmType=0");
  ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
  ASSERT_TRUE(support::DamageTablePage(File("Vantorium.mdb"), "Person"));
  // As the start on the damaged store left the account: its volumes in memory, no store.
  LeaveStoreAsItIs(StoreNotWrittenText(1));
  analyzer::Reagents().SetStore(nullptr);
  analyzer::Reagents().volumes().DiluentVol = 10000.0f;
  analyzer::Reagents().volumes().ReagentAlarmType = 0;
  CBakRecover screen;
  screen.mode = 0;
  EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    s.Find(IDC_BAK_FOLDER)->SetWindowText(backup.string());
    s.Press(ui::IDOK);
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
    EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
    EXPECT_EQ(s.MessageBoxText(), "Recovery finished!");
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    s.Press(ui::IDCANCEL);
  }));
  const bool leftAsItIs = StoreLeftAsItIs();
  EXPECT_FALSE(leftAsItIs);
  // Two counts acknowledged by the board.
  analyzer::Reagents().Book(analyzer::ReagentOperation::SampleWholeOrPeripheral);
  analyzer::Reagents().Book(analyzer::ReagentOperation::SampleWholeOrPeripheral);
  const float inMemory = analyzer::Reagents().volumes().DiluentVol;
  analyzer::Reagents().SetStore(nullptr);
  LeaveStoreAsItIs("");
  EXPECT_NEAR(inMemory, 464.06, 0.005);
  EXPECT_NEAR(std::stod(Scalar("select DiluentVol from SysSetting")), 464.06, 0.005);
}

// A restore puts in place a store the start-up's sweep never saw: it is swept at once, as a
// sound start sweeps its store, whether the start left the store it replaces as it is or not.
// The backup holds 50,003 results: 2026-01-01 and 2026-01-02 with samples 1 and 2 each, and
// samples 1 to 49,999 of 2026-06-01 (1 and 2 counted, the rest without a count). Past the limit
// of 50,000 the oldest whole days go until the rest fits: 2026-01-01 (50,001 left, still over),
// then 2026-01-02 (49,999). The raw files hold a record for each counted result and one of
// sample 9 of 2026-03-01, which no row names; the records of the two days purged and that one
// go, those of 2026-06-01's samples 1 and 2 stay, in their order.
TEST_F(BackupTest, ARestoreSweepsTheStoreItPutsInPlaceAsASoundStartWould) {
  const auto key = [](const char* k) { return std::string(k) + std::string(32 - std::strlen(k), '\0'); };
  const std::vector<std::string> keys = {"20260101 1", "20260101 2", "20260102 1", "20260301 9",
                                         "20260102 2", "20260601 1", "20260601 2"};
  const struct {
    const char* name;
    bool leftAsItIs;
  } cases[] = {{"onto a sound store", false}, {"onto a store left as it is", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(backup);
    Sql("delete from Person");
    Sql("delete from SysLog");
    Sql("with recursive n(i) as (select 1 union all select i + 1 from n where i < 49999) "
        "insert into Person (SampleNo, TestDate) select i, '2026-06-01' from n");
    Sql("update Person set WBC = case SampleNo when '1' then '5.1' else '5.2' end "
        "where TestDate = '2026-06-01' and SampleNo in ('1', '2')");
    Sql("insert into Person (SampleNo, TestDate, WBC) values ('1', '2026-01-01', '4.1'), ('2', '2026-01-01', '4.2'), "
        "('1', '2026-01-02', '4.3'), ('2', '2026-01-02', '4.4')");
    Sql("insert into SysLog values('2026-12-09','08:00:00','Before','backup')");
    std::string index, data;
    for (size_t i = 0; i < keys.size(); ++i) {
      index += key(keys[i].c_str());
      data += std::string(2560, static_cast<char>('A' + i));
    }
    Write("TDI.dat", index);
    Write("TD.dat", data);
    const CopyOutcome made = BackupProgramFiles(Folder().string() + "/", backup.string());
    ASSERT_TRUE(made.ok()) << (made.failed.empty() ? "" : made.failed[0]);
    // What the program did since: the rows and records of the backup are gone from the live files.
    Sql("delete from Person");
    Write("TDI.dat", "");
    Write("TD.dat", "");
    if (c.leftAsItIs) {
      ASSERT_TRUE(support::DamageTablePage(File("Vantorium.mdb"), "Person"));
      LeaveStoreAsItIs(StoreNotWrittenText(1));  // as the start-up leaves it
      analyzer::Reagents().SetStore(nullptr);
    }
    CBakRecover screen;
    screen.mode = 0;
    std::string finished;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      s.Find(IDC_BAK_FOLDER)->SetWindowText(backup.string());
      s.Press(ui::IDOK);
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
      EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 60000));
      finished = s.MessageBoxText();
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
      s.Press(ui::IDCANCEL);
    }));
    analyzer::Reagents().SetStore(nullptr);
    const bool leftAsItIs = StoreLeftAsItIs();
    LeaveStoreAsItIs("");
    EXPECT_EQ(finished, "Recovery finished!");
    EXPECT_FALSE(leftAsItIs);
    EXPECT_EQ(Scalar("select count(*) from Person"), "49999");
    EXPECT_EQ(Scalar("select count(*) from Person where TestDate = '2026-06-01'"), "49999");
    // 1 + 2 + ... + 49,999 = 49,999 x 50,000 / 2.
    EXPECT_EQ(Scalar("select sum(SampleNo) from Person"), "1249975000");
    EXPECT_EQ(Scalar("select group_concat(SampleNo || '=' || WBC) from (select * from Person where ifnull(WBC, '') <> '' "
                     "order by SampleNo + 0)"),
              "1=5.1,2=5.2");
    EXPECT_EQ(Scalar("select group_concat(Event || '|' || Result) from SysLog"), "Before|backup,Recovery|Finished");
    EXPECT_EQ(ReadFile(Folder() / "TDI.dat"), key("20260601 1") + key("20260601 2"));
    EXPECT_EQ(ReadFile(Folder() / "TD.dat"), std::string(2560, 'F') + std::string(2560, 'G'));
  }
}

// The limits a count keeps between counts are the backup's after a restore: the restore copies
// the backup's store into the live file, which stays the same file on disk.
TEST_F(BackupTest, ARestoredStoresLimitsAreTheNextCounts) {
  const auto keptWbcHigh = [] {
    CADOConn conn;
    return measurement::KeptNormalLimits(conn, 0).pairs[1];
  };
  Sql("update NormalLimits set WBCH=10 where Kind=0");
  measurement::ForgetKeptLimits();
  ASSERT_FLOAT_EQ(keptWbcHigh(), 10.0f);
  ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
  Sql("update NormalLimits set WBCH=20 where Kind=0");
  measurement::ForgetKeptLimits();  // as the limit screens' save does
  ASSERT_FLOAT_EQ(keptWbcHigh(), 20.0f);
  const CopyOutcome back = RestoreProgramFiles(Folder().string() + "/", backup.string());
  ASSERT_TRUE(back.ok()) << (back.failed.empty() ? "" : back.failed[0]);
  EXPECT_FLOAT_EQ(keptWbcHigh(), 10.0f);
}

// A backup made before the first count holds no raw files: with no results in its store it is
// restored with an empty pair (the raw files of counts made since go with the store's rows); one
// whose store holds results without their raw records is refused, the two files named, and nothing
// is changed.
TEST_F(BackupTest, ABackupMadeBeforeTheFirstCountIsRestoredWithAnEmptyRawPair) {
  const struct {
    const char* name;
    bool storeHoldsAResult;
    bool ok;
  } cases[] = {
      {"no results", false, true},
      {"a result without its record", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(backup);
    fs::remove(Folder() / "TD.dat");
    fs::remove(Folder() / "TDI.dat");
    Sql("delete from Person");
    Sql("delete from SysLog");
    if (c.storeHoldsAResult) Sql("insert into Person (SampleNo, TestDate, WBC) values ('1', '2026-12-01', '5.1')");
    Sql("insert into SysLog values('2026-12-01','08:00:00','Before','backup')");
    ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
    ASSERT_FALSE(fs::exists(backup / "TD.dat"));
    ASSERT_FALSE(fs::exists(backup / "TDI.dat"));
    // Counts made since.
    Write("TD.dat", "raw-2");
    Write("TDI.dat", "index-2");
    Sql("insert into SysLog values('2026-12-02','08:00:00','After','backup')");
    const CopyOutcome back = RestoreProgramFiles(Folder().string() + "/", backup.string());
    EXPECT_EQ(back.ok(), c.ok) << (back.failed.empty() ? "" : back.failed[0]);
    if (c.ok) {
      EXPECT_TRUE(back.missing.empty());
      EXPECT_EQ(ReadFile(Folder() / "TD.dat"), "");
      EXPECT_EQ(ReadFile(Folder() / "TDI.dat"), "");
      EXPECT_TRUE(fs::exists(Folder() / "TD.dat"));
      EXPECT_TRUE(fs::exists(Folder() / "TDI.dat"));
      EXPECT_EQ(Scalar("select group_concat(Event) from SysLog"), "Before");
    } else {
      EXPECT_EQ(back.missing, (std::vector<std::string>{(backup / "TDI.dat").string(), (backup / "TD.dat").string()}));
      EXPECT_TRUE(back.copied.empty());
      EXPECT_EQ(ReadFile(Folder() / "TD.dat"), "raw-2");
      EXPECT_EQ(ReadFile(Folder() / "TDI.dat"), "index-2");
      EXPECT_EQ(Scalar("select group_concat(Event) from SysLog"), "Before,After");
    }
  }
}

TEST_F(BackupTest, FailuresAreReportedNotHidden) {
  // A folder that cannot be made (a file stands where its parent should be) is reported.
  Write("no", "a file");
  CopyOutcome out = BackupProgramFiles(Folder().string() + "/", (Folder() / "no" / "such").string());
  EXPECT_TRUE(out.folderFailed);
  EXPECT_TRUE(out.copied.empty());
  // A destination that cannot be written is named.
  fs::create_directories(backup / "TD.dat" / "in-the-way");
  out = BackupProgramFiles(Folder().string() + "/", backup.string());
  EXPECT_FALSE(out.ok());
  ASSERT_EQ(out.failed.size(), 1u);
  EXPECT_NE(out.failed[0].find("TD.dat"), std::string::npos);
  EXPECT_TRUE(fs::exists(backup / "TDI.dat"));
  // A restore source that is not a database leaves the live file alone.
  fs::create_directories(Folder() / "bad");
  Write("bad/vantorium.mdb", "this is not a database");
  Sql("insert into SysLog values('2026-1-5','08:00:00','Kept','x')");
  out = RestoreProgramFiles(Folder().string() + "/", (Folder() / "bad").string());
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(out.missing.size(), 3u);
  EXPECT_EQ(Scalar("select Event from SysLog"), "Kept");
}

// The program folder is full while the backup stages its set there: every failure names the
// staging folder in the program folder (not the backup folder, which has room), the backup folder
// keeps its previous backup whole, and nothing of the program folder's own files is touched.
TEST_F(BackupTest, AFullProgramFolderWhileStagingIsToldAsItsOwnNotTheBackupFolders) {
  Sql("insert into SysLog values('2026-12-12','08:00:00','Before','backup')");
  ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
  Write("TD.dat", "raw-2");
  const std::string storeBefore = ReadFile(Folder() / "Vantorium.mdb");
  const std::string staging = (Folder() / "BackupStaging.").string();
  CopyOutcome out;
  {
    support::IoFaults faults;
    faults.Add({sys::IoOp::Write, staging, 1, sys::IoFault{ENOSPC}, -1});
    out = BackupProgramFiles(Folder().string() + "/", backup.string());
  }
  EXPECT_FALSE(out.ok());
  ASSERT_FALSE(out.failed.empty());
  for (const std::string& f : out.failed) EXPECT_NE(f.find(staging), std::string::npos) << f;
  EXPECT_EQ(ReadFile(backup / "TD.dat"), "raw-1");
  EXPECT_EQ(ScalarIn((backup / "Vantorium.mdb").string(), "select Event from SysLog"), "Before");
  EXPECT_EQ(ReadFile(Folder() / "TD.dat"), "raw-2");
  EXPECT_EQ(ReadFile(Folder() / "TDI.dat"), "index-1");
  EXPECT_EQ(ReadFile(Folder() / "Vantorium.mdb"), storeBefore);
  EXPECT_EQ(StagingLeft(Folder()), std::vector<std::string>());
}

TEST_F(BackupTest, ScreenReportsEachOutcome) {
  auto run = [&](int mode, const std::string& where, const std::function<void(ui::TestDriver&)>& answer) {
    CBakRecover screen;
    screen.mode = mode;
    bool ok = d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      EXPECT_EQ(s.Text(IDC_BAK_FOLDER), "C:\\QuorvexData");
      s.Find(IDC_BAK_FOLDER)->SetWindowText(where);
      s.Press(ui::IDOK);
      answer(s);
      s.Press(ui::IDCANCEL);
    });
    EXPECT_TRUE(ok);
  };
  // The copies run off the screen's thread: their outcome comes when they have ended.
  auto expectBox = [](ui::TestDriver& s, const std::string& text) {
    EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
    EXPECT_EQ(s.MessageBoxText(), text);
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
  };
  Write("no", "a file");
  run(1, (Folder() / "no" / "such").string(), [&](ui::TestDriver& s) { expectBox(s, "Create directory failed!"); });
  // A failed backup is logged with what it could not write.
  EXPECT_EQ(Scalar("select Event || '/' || Result from SysLog"), "Backup/Failed: " + (Folder() / "no" / "such").string());
  Sql("delete from SysLog");
  run(1, backup.string(), [&](ui::TestDriver& s) { expectBox(s, "Backup finished!"); });
  EXPECT_EQ(Scalar("select Event || '/' || Result from SysLog"), "Backup/Finished");
  fs::remove(backup / "TD.dat");
  run(0, backup.string(), [&](ui::TestDriver& s) {
    EXPECT_EQ(s.MessageBoxText(), "Are you sure to recover the system data?");
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
    expectBox(s, (backup / "TD.dat").string() + " file not found!");
    // A backup without its raw data is no backup: nothing is restored.
    expectBox(s, "Recovery failed!");
  });
  run(1, Folder().string(), [&](ui::TestDriver& s) {
    expectBox(s, "Backup failed!\nThe program folder cannot be the backup folder!");
  });
  fs::create_directories(backup / "TD.dat" / "in-the-way");
  Sql("delete from SysLog");
  run(1, backup.string(), [&](ui::TestDriver& s) {
    EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
    EXPECT_EQ(s.MessageBoxText().rfind("Backup failed!\n", 0), 0u) << s.MessageBoxText();
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
  });
  EXPECT_EQ(Scalar("select Event || '/' || Result from SysLog"), "Backup/Failed: " + (backup / "TD.dat").string());
  run(0, (Folder() / "absent").string(), [&](ui::TestDriver& s) { expectBox(s, "The directory not found!"); });
}

// In Spanish the boxes say what happened: a backup folder that cannot be made says so, a restore
// folder that is not there says it was not found (not that making it failed), and the restore's
// question opens with its inverted question mark.
TEST_F(BackupTest, SpanishBoxesSayWhatHappened) {
  AppSettings.LanguageIndex = 2;
  auto run = [&](int mode, const std::string& where, const std::function<void(ui::TestDriver&)>& answer) {
    CBakRecover screen;
    screen.mode = mode;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      s.Find(IDC_BAK_FOLDER)->SetWindowText(where);
      s.Press(ui::IDOK);
      answer(s);
      s.Press(ui::IDCANCEL);
    }));
  };
  auto expectBox = [](ui::TestDriver& s, const std::string& text, int buttons, int answer) {
    ASSERT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
    EXPECT_EQ(s.MessageBoxText(), text);
    s.AnswerMessageBox(MessageBoxButtonForAnswer(buttons, answer));
  };
  Write("no", "a file");
  run(1, (Folder() / "no" / "such").string(),
      [&](ui::TestDriver& s) { expectBox(s, "Error al crear directorio!", ui::MB_OK, ui::IDOK); });
  run(0, (Folder() / "absent").string(),
      [&](ui::TestDriver& s) { expectBox(s, "¡No se encontró el directorio!", ui::MB_OK, ui::IDOK); });
  fs::create_directories(backup);
  run(0, backup.string(), [&](ui::TestDriver& s) {
    expectBox(s, "¿Está seguro que desea recuperar los datos del sistema?", ui::MB_OKCANCEL, ui::IDCANCEL);
  });
}

// The first backup on a fresh machine goes to the default folder, whose parents (the folder that
// stands for drive C: and the one above it) do not exist yet: they are made, and each new entry
// is flushed with the folder that holds it. Where a folder really cannot be made the screen says
// so as before.
TEST_F(BackupTest, TheDefaultFolderIsMadeWithItsMissingParents) {
  const fs::path drives = Folder() / "drives";
  struct Case {
    const char* name;
    std::function<bool()> prepare;  // false: the case cannot be made here
    std::string told;
    std::function<void(support::IoFaults&)> faults = [](support::IoFaults&) {};
  };
  const std::vector<Case> cases = {
      {"a fresh machine", [] { return true; }, "Backup finished!"},
      {"a file where the drive root should be", [&] { Write("drives", "a file"); return true; },
       "Create directory failed!"},
      {"a drive root nobody may write in",
       [&] {
         fs::create_directories(drives);
         fs::permissions(drives, fs::perms::owner_read | fs::perms::owner_exec);
         return geteuid() != 0;  // the superuser writes anywhere
       },
       "Create directory failed!"},
      {"the new drive folder's entry cannot be flushed", [] { return true; }, "Create directory failed!",
       [&](support::IoFaults& f) { f.Add({sys::IoOp::Sync, drives.string(), 1, support::IoFaults::Error(EIO)}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::permissions(drives, fs::perms::owner_all, ec);
    fs::remove_all(drives);
    Sql("delete from SysLog");
    if (!c.prepare()) continue;
    sys::SetDriveRoot(drives.string());
    support::IoFaults faults;
    c.faults(faults);
    CBakRecover screen;
    screen.mode = 1;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      EXPECT_EQ(s.Text(IDC_BAK_FOLDER), "C:\\QuorvexData");
      s.Press(ui::IDOK);
      EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
      EXPECT_EQ(s.MessageBoxText(), c.told);
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
      s.Press(ui::IDCANCEL);
    }));
    const std::vector<support::IoStep> steps = faults.Steps();
    sys::SetDriveRoot("");
    const fs::path target = drives / "drive_c" / "QuorvexData";
    if (c.told == "Backup finished!") {
      EXPECT_EQ(ReadFile(target / "TD.dat"), "raw-1");
      EXPECT_EQ(ReadFile(target / "TDI.dat"), "index-1");
      EXPECT_EQ(ReadFile(target / "Setting.ini"), "[Setting]\nSOFTWAREVERSION=0\n");
      EXPECT_TRUE(fs::exists(target / "Vantorium.mdb"));
      // Each folder made is flushed into the folder that holds it.
      for (const fs::path& holder : {Folder(), drives, drives / "drive_c"}) {
        const bool flushed = std::any_of(steps.begin(), steps.end(), [&](const support::IoStep& st) {
          return st.op == sys::IoOp::Sync && fs::path(st.path).lexically_normal() == holder.lexically_normal();
        });
        EXPECT_TRUE(flushed) << holder;
      }
      EXPECT_EQ(Scalar("select Event || '/' || Result from SysLog"), "Backup/Finished");
    } else {
      EXPECT_FALSE(fs::exists(target / "TD.dat"));
      EXPECT_EQ(Scalar("select Event || '/' || Result from SysLog"), "Backup/Failed: " + target.string());
    }
  }
  std::error_code ec;
  fs::permissions(drives, fs::perms::owner_all, ec);
}

namespace {

// A rewrite of the raw files held at its first step until the test lets it go.
std::mutex g_rewriteLock;
std::condition_variable g_rewriteChanged;
bool g_rewriteHeld = false, g_rewriteReleased = false;
bool HoldRewrite(const char* step) {
  if (std::strcmp(step, "temp-written") != 0) return true;
  std::unique_lock<std::mutex> l(g_rewriteLock);
  g_rewriteHeld = true;
  g_rewriteChanged.notify_all();
  g_rewriteChanged.wait_for(l, std::chrono::seconds(30), [] { return g_rewriteReleased; });
  return true;
}

}  // namespace

TEST_F(BackupTest, BackupAndRestoreLetAQueuedRawRewriteEndFirstSayingSoWhileTheScreenPaints) {
  // A delete's rewrite is queued; the index holds no whole record, so the rewrite leaves both
  // files empty. The backup copies the pair as the rewrite leaves it; the restore puts the
  // backup's pair in place after the rewrite, which left to run later would put its own (empty)
  // pair over the restored one.
  struct Case {
    int mode;
    const char* finished;
    const char* liveAfter;
  };
  for (const Case& c : {Case{1, "Backup finished!", ""}, Case{0, "Recovery finished!", "raw-1"}}) {
    Write("TD.dat", "raw-1");
    Write("TDI.dat", "index-1");
    if (c.mode == 0) ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
    g_rewriteHeld = g_rewriteReleased = false;
    analyzer::SetRawRewriteCheckpoint(HoldRewrite);
    analyzer::QueueRawRemoval(Folder().string() + "/", {"20260105 1"});
    {
      std::unique_lock<std::mutex> l(g_rewriteLock);
      g_rewriteChanged.wait(l, [] { return g_rewriteHeld; });
    }
    CBakRecover screen;
    screen.mode = c.mode;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      s.Find(IDC_BAK_FOLDER)->SetWindowText(backup.string());
      s.Press(ui::IDOK);
      if (c.mode == 0) {
        EXPECT_EQ(s.MessageBoxText(), "Are you sure to recover the system data?");
        s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
      }
      EXPECT_TRUE(support::BusyPopUpSays(s, "Removing the data of the deleted results")) << c.mode;
      EXPECT_TRUE(support::Repaints(s, screen)) << c.mode;
      if (c.mode == 1) EXPECT_FALSE(fs::exists(backup / "TD.dat"));
      {
        std::lock_guard<std::mutex> l(g_rewriteLock);
        g_rewriteReleased = true;
      }
      g_rewriteChanged.notify_all();
      EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
      EXPECT_EQ(s.MessageBoxText(), c.finished);
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
      s.Press(ui::IDCANCEL);
    }));
    analyzer::FinishRawRewrites();
    analyzer::SetRawRewriteCheckpoint(nullptr);
    EXPECT_EQ(ReadFile(Folder() / "TD.dat"), c.liveAfter) << c.mode;
    EXPECT_EQ(ReadFile(Folder() / "TDI.dat"), c.mode == 0 ? "index-1" : "") << c.mode;
    if (c.mode == 1) {
      EXPECT_EQ(ReadFile(backup / "TD.dat"), "");
      EXPECT_EQ(ReadFile(backup / "TDI.dat"), "");
      EXPECT_EQ(ReadFile(backup / "Setting.ini"), "[Setting]\nSOFTWAREVERSION=0\n");
    }
  }
}

TEST_F(BackupTest, BackupAndRestoreCopyOffTheScreensThreadUnderAPopUpSayingWhatTheyDo) {
  // The copy of the raw data file is held at its first write until the test lets it go.
  std::mutex lock;
  std::condition_variable changed;
  std::string holdAt;
  bool held = false, released = false;
  sys::SetIoFaultHook([&](sys::IoOp op, const std::string& path) {
    std::unique_lock<std::mutex> l(lock);
    if (op != sys::IoOp::Open || holdAt.empty() || path.find(holdAt) == std::string::npos || held) return sys::IoFault{};
    held = true;
    changed.notify_all();
    changed.wait_for(l, std::chrono::seconds(30), [&] { return released; });
    return sys::IoFault{};
  });
  struct Case {
    int mode;
    std::string holdAt, busy, finished;
  };
  const Case cases[] = {{1, (backup / "TD.dat").string(), "Backing up the data", "Backup finished!"},
                        {0, "TD.dat.restore", "Recovering the data", "Recovery finished!"}};
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> l(lock);
      holdAt = c.holdAt;
      held = released = false;
    }
    CBakRecover screen;
    screen.mode = c.mode;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      s.Find(IDC_BAK_FOLDER)->SetWindowText(backup.string());
      s.Press(ui::IDOK);
      if (c.mode == 0) s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
      EXPECT_TRUE(s.RunUntil(
          [&] {
            std::lock_guard<std::mutex> l(lock);
            return held;
          },
          30000));
      // The screen's thread is free: the pop-up says what is done and the screen beneath paints.
      EXPECT_TRUE(support::BusyPopUpSays(s, c.busy)) << c.busy;
      EXPECT_TRUE(support::Repaints(s, screen)) << c.busy;
      EXPECT_EQ(s.MessageBox(), nullptr);
      {
        std::lock_guard<std::mutex> l(lock);
        released = true;
      }
      changed.notify_all();
      EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
      EXPECT_EQ(s.MessageBoxText(), c.finished);
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
      s.Press(ui::IDCANCEL);
    }));
  }
  sys::SetIoFaultHook(nullptr);
  EXPECT_EQ(ReadFile(backup / "TD.dat"), "raw-1");
  EXPECT_EQ(ReadFile(Folder() / "TD.dat"), "raw-1");
  EXPECT_EQ(ReadFile(Folder() / "TDI.dat"), "index-1");
}

// A folder on another file system than `than` (made fresh, removed by the caller); "" when no
// such place can be written here.
fs::path FolderOnAnotherDisk(const fs::path& than) {
  struct stat own;
  if (stat(than.c_str(), &own) != 0) return {};
  for (const fs::path& base : {fs::path("/dev/shm"), fs::temp_directory_path(), fs::path("/var/tmp"), fs::path("/tmp")}) {
    struct stat st;
    if (stat(base.c_str(), &st) != 0 || st.st_dev == own.st_dev) continue;
    const fs::path made = base / ("quorvex_other_disk_" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(made, ec);
    if (fs::create_directory(made, ec)) return made;
  }
  return {};
}

// The disk that does not answer is named by the file system the silent file is on, whatever the
// path's spelling: the backup folder's, or the program folder's, where the copies are staged
// (under the store's and the raw files' locks) before they go out.
TEST_F(BackupTest, ABackupFolderThatStopsAnsweringIsToldThenTheBackupEndsLeavingThePreviousOneWhole) {
  const fs::path otherDisk = FolderOnAnotherDisk(Folder());
  const fs::path linkedProgram = Folder().parent_path() / (Folder().filename().string() + "_link");
  fs::create_directory_symlink(Folder(), linkedProgram);
  struct Case {
    const char* name;
    fs::path folder;           // the backup folder as the operator gives it
    std::string programDir;    // the program folder as the program spells it
    bool stallBackupFolder;    // else every operation in the staging folder waits
    const char* quiet;
    const char* givenUp;
  };
  const char* const kBackupQuiet = "The backup folder does not answer; going on";
  const char* const kBackupGivenUp =
      "Backup failed!\nThe backup folder did not answer for 2 minutes: the backup was ended, leaving no half backup.";
  const char* const kProgramQuiet = "The program folder does not answer; going on";
  const char* const kProgramGivenUp =
      "Backup failed!\nThe program folder (the disk of the data store) did not answer for 2 minutes: the backup was "
      "ended, leaving no half backup.";
  const Case cases[] = {
      {"the backup folder on a disk of its own", otherDisk / "backup", Folder().string(), true, kBackupQuiet,
       kBackupGivenUp},
      {"the backup folder on a disk of its own, reached through a link in the program folder",
       Folder() / "away" / "backup", Folder().string(), true, kBackupQuiet, kBackupGivenUp},
      {"the program folder, where the copies are staged", backup, Folder().string(), false, kProgramQuiet,
       kProgramGivenUp},
      {"the program folder spelled through a link", backup, linkedProgram.string(), false, kProgramQuiet,
       kProgramGivenUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stallBackupFolder && otherDisk.empty()) {
      std::cout << "[  SKIPPED ] " << c.name << ": no second file system to write here\n";
      continue;
    }
    fs::remove(Folder() / "away");
    if (!otherDisk.empty()) fs::create_directory_symlink(otherDisk, Folder() / "away");
    sys::SetProgramDir(c.programDir);
    AppSettings.ProgramFolder = c.programDir + "/";
    const fs::path target = c.folder;
    struct stat other;
    ASSERT_TRUE(!c.stallBackupFolder || stat(otherDisk.c_str(), &other) == 0);
    Write("TD.dat", "raw-1");
    ASSERT_TRUE(BackupProgramFiles(AppSettings.ProgramFolder, target.string()).ok());
    Write("TD.dat", "raw-2");
    // From here on every operation on the chosen disk (the backup folder's) or in the staging
    // folder (however the path to it is spelled) waits until the test lets it go.
    const auto stalled = [&](const std::string& path) {
      if (!c.stallBackupFolder) return path.find("/BackupStaging.") != std::string::npos;
      uint64_t device = 0;
      return sys::DeviceOf(path, &device) && device == static_cast<uint64_t>(other.st_dev);
    };
    // From here on every operation under the chosen path waits until the test lets it go.
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, released = false;
    sys::SetIoFaultHook([&](sys::IoOp, const std::string& path) {
      if (!stalled(path)) return sys::IoFault{};
      std::unique_lock<std::mutex> l(lock);
      held = true;
      changed.notify_all();
      changed.wait_for(l, std::chrono::seconds(60), [&] { return released; });
      return sys::IoFault{};
    });
    const auto isHeld = [&] {
      std::lock_guard<std::mutex> l(lock);
      return held;
    };
    const auto labelSays = [](ui::TestDriver& s, const std::string& text) {
      ui::Window* label = s.Find(IDC_TESTING_LABEL);
      return label && label->GetWindowText().rfind(text, 0) == 0;
    };
    CBakRecover screen;
    screen.mode = 1;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      s.Find(IDC_BAK_FOLDER)->SetWindowText(target.string());
      s.Press(ui::IDOK);
      ASSERT_TRUE(s.RunUntil(isHeld, 30000));
      EXPECT_TRUE(support::BusyPopUpSays(s, "Backing up the data"));
      // A few seconds without an answer: said, and the backup goes on.
      int64_t quietFor = 0;
      while (quietFor < 10000 && !labelSays(s, c.quiet)) {
        s.Advance(500);
        quietFor += 500;
      }
      EXPECT_TRUE(labelSays(s, c.quiet)) << quietFor << ": " << s.Find(IDC_TESTING_LABEL)->GetWindowText();
      EXPECT_GE(quietFor, 4500);
      EXPECT_EQ(s.MessageBox(), nullptr);
      // Two minutes without one: the backup is ended and said so, the disk still silent.
      int64_t silentFor = quietFor;
      while (silentFor < 130000 && s.MessageBox() == nullptr) {
        s.Advance(1000);
        silentFor += 1000;
      }
      EXPECT_GE(silentFor, 119000);
      EXPECT_EQ(s.MessageBoxText(), c.givenUp);
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
      s.Press(ui::IDCANCEL);
    }));
    {
      std::lock_guard<std::mutex> l(lock);
      released = true;
    }
    changed.notify_all();
    // The backup's thread goes on once the folder answers, and fails at its next step.
    EndGivenUpBusyWork();
    sys::SetIoFaultHook(nullptr);
    EXPECT_EQ(ReadFile(target / "TD.dat"), "raw-1");
    EXPECT_EQ(ReadFile(target / "Setting.ini"), "[Setting]\nSOFTWAREVERSION=0\n");
    for (const auto& entry : fs::directory_iterator(target))
      EXPECT_EQ(entry.path().string().find(kBackupStagedSuffix), std::string::npos) << entry.path();
    EXPECT_EQ(StagingLeft(Folder()), std::vector<std::string>());
  }
  sys::SetProgramDir(Folder().string());
  AppSettings.ProgramFolder = Folder().string() + "/";
  fs::remove(linkedProgram);
  if (!otherDisk.empty()) fs::remove_all(otherDisk);
}

// The program is asked to end (a signal, the display gone: its quit) while a backup waits on a
// folder: a folder that answers within a few seconds gets the backup finished before the end; one
// that does not answer does not hold the end (never waited for), and the wait for the backup's
// thread at the end has its limit too: that backup ends by itself once the folder answers, and
// the folder keeps its previous backup whole.
TEST_F(BackupTest, TheProgramsEndWaitsForABackupOnlyWhileItsFolderAnswers) {
  struct Case {
    const char* name;
    int64_t answersAfterMs;  // program time after the quit; < 0: not while the program ends
    const char* backedUp;    // what the backup folder holds afterwards
  };
  const Case cases[] = {{"answers after 3 s", 3000, "raw-2"}, {"does not answer", -1, "raw-1"}};
  const std::string under = backup.string() + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("TD.dat", "raw-1");
    ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
    Write("TD.dat", "raw-2");
    support::HeldIo held([&](sys::IoOp, const std::string& path) { return path.rfind(under, 0) == 0; });
    CBakRecover screen;
    screen.mode = 1;
    std::atomic<bool> ended{false};
    EXPECT_TRUE(d.RunScript(
        [&] {
          screen.DoModal();
          ended = true;
        },
        [&](ui::TestDriver& s) {
          s.Find(IDC_BAK_FOLDER)->SetWindowText(backup.string());
          s.Press(ui::IDOK);
          ASSERT_TRUE(held.WaitHeld());
          ui::PostToUiThread([] { ui::PostQuitMessage(0); });
          // The screen's thread may be waiting for the backup: the clock is driven from here. The
          // bound (real time) only catches an end that waits for the folder.
          const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          // Once the folder answers the clock stands still: the backup's own pace decides.
          bool answered = false;
          for (int64_t after = 0; !ended && std::chrono::steady_clock::now() < limit; after += 250) {
            if (after == c.answersAfterMs) {
              held.Release();
              answered = true;
            }
            if (!answered) sys::Clock::Advance(250);
            std::this_thread::yield();
          }
          EXPECT_TRUE(ended) << "the end waited for the folder";
          if (!ended) held.Release();
        }));
    EXPECT_EQ(EndGivenUpBusyWork(0), c.answersAfterMs >= 0) << "whether the backup's thread still waits";
    held.Release();
    EXPECT_TRUE(EndGivenUpBusyWork());
    EXPECT_EQ(ReadFile(backup / "TD.dat"), c.backedUp);
    for (const auto& entry : fs::directory_iterator(backup))
      EXPECT_EQ(entry.path().string().find(kBackupStagedSuffix), std::string::npos) << entry.path();
    EXPECT_EQ(StagingLeft(Folder()), std::vector<std::string>());
  }
}

// While the backup folder does not answer (at its first opening, write, flush or rename there),
// the store and the raw files are free: a screen takes the store's lock and reads a row at
// once, and a count could take the raw files' lock. Once the folder answers, the backup ends on
// its own (done, or failed when the folder then fails the operation) and leaves no staged copy
// in the program folder.
TEST_F(BackupTest, ABackupFolderThatDoesNotAnswerHoldsNoLockOfTheStoreOrTheRawFiles) {
  Sql("insert into SysLog values('2026-12-12','08:00:00','Before','backup')");
  ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
  Write("TD.dat", "raw-2");
  struct Case {
    sys::IoOp op;
    const char* name;
    bool failsAfter;  // the folder answers with an error
  };
  const Case cases[] = {{sys::IoOp::Open, "open", false},   {sys::IoOp::Write, "write", false},
                        {sys::IoOp::Sync, "flush", false},  {sys::IoOp::Rename, "rename", false},
                        {sys::IoOp::Write, "write, then an error", true}};
  const std::string under = backup.string() + "/";
  for (const Case& c : cases) {
    CopyOutcome out;
    {
      support::HeldIo held([&](sys::IoOp op, const std::string& path) { return op == c.op && path.rfind(under, 0) == 0; },
                           c.failsAfter ? EIO : 0);
      std::thread backupThread([&] { out = BackupProgramFiles(Folder().string() + "/", backup.string()); });
      EXPECT_TRUE(held.WaitHeld()) << c.name;
      EXPECT_EQ(ReadStoreAtOnce(), "Before") << c.name;
      // Tried, never waited for: a count could store its raw record.
      std::unique_lock<sys::RecursiveTimedLock> raw(analyzer::RawFilesLock(), std::try_to_lock);
      EXPECT_TRUE(raw.owns_lock()) << c.name;
      if (raw.owns_lock()) raw.unlock();
      held.Release();
      backupThread.join();
    }
    EXPECT_EQ(out.ok(), !c.failsAfter) << c.name;
    EXPECT_EQ(ReadFile(backup / "TD.dat"), c.failsAfter ? "raw-1" : "raw-2") << c.name;
    EXPECT_EQ(StagingLeft(Folder()), std::vector<std::string>()) << c.name;
    // The next case starts again from a backup of "raw-1".
    Write("TD.dat", "raw-1");
    ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok()) << c.name;
    Write("TD.dat", "raw-2");
  }
}

// A restore copies the backup's store beside the live one before it switches: a copy between
// two files that are not the live store. While it waits on a disk the store stays free: a screen
// takes its lock and reads a row at once. Only the switch into the live store holds it.
TEST_F(BackupTest, ARestoreWaitingOnItsCopyOfTheBackupHoldsNoLockOfTheStore) {
  Sql("insert into SysLog values('2026-12-12','08:00:00','Before','backup')");
  ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
  const std::string staged = DatabasePath() + ".restore";
  CopyOutcome out;
  {
    support::HeldIo held([&](sys::IoOp op, const std::string& path) { return op == sys::IoOp::Write && path == staged; });
    std::thread restoreThread([&] { out = RestoreProgramFiles(Folder().string() + "/", backup.string()); });
    EXPECT_TRUE(held.WaitHeld());
    EXPECT_EQ(ReadStoreAtOnce(), "Before");
    held.Release();
    restoreThread.join();
  }
  EXPECT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
  EXPECT_EQ(Scalar("select Event from SysLog"), "Before");
}

// What a backup cut off by a power cut leaves in the program folder is cleared at the next start
// and at the next backup: only the staged files in a real staging folder, and the folder when
// nothing else is in it. A file a backup never stages, a link of the staging's name (and what it
// points at) and a folder of another name stay.
TEST_F(BackupTest, StagingLeftByABackupCutOffIsClearedAtTheNextStartOrBackupAndNothingElse) {
  const fs::path outside = Folder() / "elsewhere";
  auto put = [](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  };
  struct Route {
    const char* name;
    std::function<void()> clear;
  };
  const Route routes[] = {{"start", [&] { ClearStaleBackupStaging(Folder().string() + "/"); }},
                          {"backup", [&] { EXPECT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok()); }}};
  for (const Route& r : routes) {
    for (const char* name : {"Vantorium.mdb", "Vantorium.mdb-journal", "TD.dat", "TDI.dat.tmp4242_1", "Setting.ini"})
      put(Folder() / "BackupStaging.1" / name);
    put(Folder() / "BackupStaging.2" / "TD.dat");
    put(Folder() / "BackupStaging.2" / "notes.txt");
    put(outside / "TD.dat");
    fs::create_directory_symlink(outside, Folder() / "BackupStaging.3");
    put(Folder() / "BackupStagingOld" / "TD.dat");
    r.clear();
    EXPECT_FALSE(fs::exists(Folder() / "BackupStaging.1")) << r.name;
    EXPECT_FALSE(fs::exists(Folder() / "BackupStaging.2" / "TD.dat")) << r.name;
    EXPECT_TRUE(fs::exists(Folder() / "BackupStaging.2" / "notes.txt")) << r.name;
    EXPECT_TRUE(fs::is_symlink(Folder() / "BackupStaging.3")) << r.name;
    EXPECT_TRUE(fs::exists(outside / "TD.dat")) << r.name;
    EXPECT_TRUE(fs::exists(Folder() / "BackupStagingOld" / "TD.dat")) << r.name;
    for (const char* left : {"BackupStaging.2", "BackupStaging.3", "BackupStagingOld", "elsewhere"})
      fs::remove_all(Folder() / left);
  }
}

// Something that is not a folder under a staging folder's name (a file the operator made, a link
// left dangling or pointing at a file) is passed over as a name taken: the backup stages under
// the next one and succeeds, and that thing stays as it was.
TEST_F(BackupTest, ANameOfTheStagingTakenByAFileOrALinkNeitherStopsTheBackupNorIsTouched) {
  const fs::path taken = Folder() / "BackupStaging.1";
  const fs::path target = Folder() / "kept.txt";
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a file", [&] { std::ofstream(taken) << "the operator's"; }},
      {"a dangling link", [&] { fs::create_symlink(Folder() / "nowhere", taken); }},
      {"a link to a file",
       [&] {
         std::ofstream(target) << "the operator's";
         fs::create_symlink(target, taken);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const CopyOutcome out = BackupProgramFiles(Folder().string() + "/", backup.string());
    EXPECT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
    EXPECT_EQ(ReadFile(backup / "TD.dat"), "raw-1");
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(taken, ec);
    if (std::string(c.what) == "a file") {
      EXPECT_TRUE(fs::is_regular_file(st));
      EXPECT_EQ(ReadFile(taken), "the operator's");
    } else {
      EXPECT_TRUE(fs::is_symlink(st));
    }
    if (fs::exists(target)) EXPECT_EQ(ReadFile(target), "the operator's");
    EXPECT_EQ(StagingLeft(Folder()), std::vector<std::string>{"BackupStaging.1"});
    fs::remove(taken, ec);
    fs::remove(target, ec);
    fs::remove_all(backup, ec);
  }
}

TEST_F(BackupTest, BrowseCancelledLeavesTheFolder) {
  SetFolderPicker([](const std::string&, const std::string&) { return std::string(); });
  CBakRecover screen;
  bool ok = d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    s.Press(IDC_BAK_BROWSE);
    EXPECT_EQ(s.Text(IDC_BAK_FOLDER), "C:\\QuorvexData");
    s.Press(ui::IDCANCEL);
  });
  EXPECT_TRUE(ok);
  SetFolderPicker(nullptr);
}

TEST_F(BackupTest, BrowsePicksAFolderWithTheProgramsOwnPicker) {
  fs::create_directories(Folder() / "usb");
  CBakRecover screen;
  bool ok = d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    s.Find(IDC_BAK_FOLDER)->SetWindowText((Folder() / "usb").string());
    s.Press(IDC_BAK_BROWSE);
    EXPECT_EQ(s.Text(10), (Folder() / "usb").string());  // the picker starts at the folder shown
    Shot("backup_browse");
    s.Press(ui::IDOK);
    EXPECT_EQ(s.Text(IDC_BAK_FOLDER), (Folder() / "usb").string());
    s.Press(ui::IDCANCEL);
  });
  EXPECT_TRUE(ok);
}

// The default folder does not exist yet: the picker opens at the data folder (the folder that
// stands for drive C:), not at the root of the machine, and wears the screens' skin: no caption
// bar of the framework, the dialog frame on its edge and the light stripe under the top band.
TEST_F(BackupTest, BrowseOpensAtTheDataFolderWhenTheDefaultIsMissing) {
  const fs::path drives = Folder() / "drives";
  sys::SetDriveRoot(drives.string());
  const std::string data = (drives / "drive_c").string();
  CBakRecover screen;
  std::string shown;
  std::vector<std::string> listed;
  support::WindowEdges edges;
  draw::Color underBand = 0;
  bool ok = d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    EXPECT_EQ(s.Text(IDC_BAK_FOLDER), "C:\\QuorvexData");
    s.Press(IDC_BAK_BROWSE);
    shown = s.Text(IDC_PICK_PATH);
    auto* list = dynamic_cast<ui::ListBox*>(s.Find(IDC_PICK_LIST));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetCount(); ++i) listed.push_back(list->GetText(i));
    ui::Window* picker = s.TopWindow();
    edges = support::ReadWindowEdges(s, picker);
    underBand = s.Screen().GetPixel(edges.window.left + 6, edges.window.top + 27);
    Shot("backup_browse_default");
    s.Press(ui::IDOK);
    EXPECT_EQ(s.Text(IDC_BAK_FOLDER), data);
    s.Press(ui::IDCANCEL);
  });
  sys::SetDriveRoot("");
  EXPECT_TRUE(ok);
  EXPECT_EQ(shown, data);
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_EQ(listed, std::vector<std::string>{".."});  // a new data folder holds no folders yet
  EXPECT_TRUE(edges.Frameless());
  EXPECT_EQ(edges.top, draw::RGB(0, 76, 120));
  EXPECT_EQ(underBand, draw::RGB(205, 213, 215));
}

TEST(FolderPickStart, WantedFolderElseDataFolder) {
  support::ScratchProgramFolder folder("quorvex_pick_", /*withDataStore=*/false);
  sys::SetDriveRoot((folder.path() / "drives").string());
  const std::string data = (folder.path() / "drives" / "drive_c").string();
  fs::create_directories(folder.path() / "usb");
  EXPECT_EQ(PickerStartFolder((folder.path() / "usb").string()), (folder.path() / "usb").string());
  EXPECT_EQ(PickerStartFolder((folder.path() / "usb").string() + "/"), (folder.path() / "usb").string());
  EXPECT_EQ(PickerStartFolder((folder.path() / "absent").string()), data);
  EXPECT_EQ(PickerStartFolder(""), data);
  sys::SetDriveRoot("");
}

TEST_F(BackupTest, ScreenshotsInFiveLanguages) {
  for (int lang = 0; lang < 5; ++lang) {
    AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
    for (int mode : {1, 0}) {
      CBakRecover screen;
      screen.mode = mode;
      bool ok = d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
        Shot(std::string(mode ? "backup_" : "restore_") + kLanguageNames[lang]);
        s.Press(ui::IDCANCEL);
      });
      EXPECT_TRUE(ok);
    }
  }
}

}  // namespace
