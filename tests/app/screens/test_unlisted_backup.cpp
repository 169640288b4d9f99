// A backup folder without a manifest says nothing of which files were written together. A restore
// from one takes it only when each result's raw record is the one of its own count (told by the
// divider lines the count stored with the row and the values its histograms give whatever the
// calibration): a record of another count under a result's key, or a damaged record, is refused
// with nothing changed, and a set that cannot be checked goes in only when the operator says so.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analyzer/raw_test_data.h"
#include "app/screens/backup_files.h"
#include "app/screens/backup_set.h"
#include "app/screens/bak_recover.h"
#include "controls/message_box_dlg.h"
#include "core/ado_conn.h"
#include "core/data_store.h"
#include "counted_results.h"
#include "measurement/run_result.h"
#include "measurement/zentil_call.h"
#include "platform/sys/clock.h"
#include "platform/ui/message_box.h"
#include "screen_fixture.h"
#include "tools/boardsim/blood_profile.h"

namespace fs = std::filesystem;
using boardsim::Profile;

namespace {

constexpr const char* kAbsentLibrary = "/nonexistent/libZentil.so";

std::string Bytes(const fs::path& p) { return support::FileBytes(p.string()); }
void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

void ExchangeRecords(const fs::path& p, size_t size, size_t a, size_t b) { counted::ExchangeRecords(p.string(), size, a, b); }
void SqlOn(const fs::path& store, const std::string& sql) { counted::SqlOn(store.string(), sql); }

// The first column of the first row of a query on a store outside the program ("" without one).
std::string ScalarOn(const fs::path& store, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string text;
  if (sqlite3_open_v2(store.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
      text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return text;
}

class UnlistedBackup : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The folders lie in the test's own program folder, known only from here on.
    earlier = Folder() / "earlier";
    good = Folder() / "good";
    pristine = Folder() / "pristine";
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    measurement::SetZentilLibraryPath(support::BuiltZentilPath());
    Write("Setting.ini", "[Setting]\nFROM=backup\n");
    // The earlier backup holds sample 3's first count; the later one its count again (another
    // blood under the same number), counted at another time. Samples 1 and 4, a normal and an
    // anaemic blood, have the same WBC and PLT lines.
    Count("1", Profile::Normal, 11);
    Count("2", Profile::Thrombocytopenic, 21);
    Count("3", Profile::Normal, 31);
    Count("4", Profile::Anaemic, 51);
    Backup(earlier);
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 9, 40, 0, 0, 3});
    Count("3", Profile::Leukocytosis, 41);
    Backup(good);
    ASSERT_NE(Bytes(earlier / "TD.dat"), Bytes(good / "TD.dat"));
    ASSERT_EQ(Bytes(earlier / "TDI.dat"), Bytes(good / "TDI.dat"));  // the same keys in the same order
    fs::copy(good, pristine);
    MakeLive();
  }
  void TearDown() override {
    measurement::SetZentilLibraryPath("");
    ScreenTest::TearDown();
  }

  // The program holds other results and settings than the backups.
  void MakeLive() {
    measurement::SetZentilLibraryPath(support::BuiltZentilPath());
    for (const char* f : {"TD.dat", "TDI.dat"}) fs::remove(Folder() / f);
    Sql("delete from Person");
    Count("7", Profile::Anaemic, 71);
    Write("Setting.ini", "[Setting]\nFROM=live\n");
    liveDump = counted::StoreDump(DatabasePath());
    liveData = Bytes(Folder() / "TD.dat");
    liveIndex = Bytes(Folder() / "TDI.dat");
  }

  // A count of sample `no` of the blood `profile`, stored as the test screen stores it.
  void Count(const std::string& no, Profile profile, uint32_t seed) {
    measurement::RunInputs in;
    uint16_t blank = 0, sample = 0;
    const boardsim::BloodProfile& p = boardsim::ProfileData(profile);
    for (int k = 0; k < 2; ++k) {
      const boardsim::CountData d = boardsim::GenerateCount(p, 5.0f, false, seed + k, true);
      for (size_t i = 0; i < measurement::kWbcChannels; ++i) in.counts[k].wbc[i] = d.wbc[i];
      for (size_t i = 0; i < measurement::kRbcChannels; ++i) in.counts[k].rbc[i] = d.rbc[i];
      for (size_t i = 0; i < measurement::kPltChannels; ++i) in.counts[k].plt[i] = d.plt[i];
      blank = d.hgbBlank;
      sample = d.hgbSample;
    }
    in.count.hgbBlank = &blank;
    in.count.hgbSample = &sample;
    in.sampleNo = no;
    in.bloodModeText = "Whole blood";
    for (std::string& u : in.units) u = "";
    in.language = 1;
    in.folder = AppSettings.ProgramFolder;
    CADOConn conn;
    measurement::XbQcState xb = measurement::LoadXbQcState(conn);
    measurement::HistogramBuffers h;
    const measurement::RunResult r = measurement::ProcessRunResult(conn, in, h, xb);
    ASSERT_EQ(r.status, measurement::ZentilStatus::Computed) << no;
  }
  // A backup as an earlier program left it: the set without its manifest.
  void Backup(const fs::path& to) {
    const CopyOutcome out = BackupProgramFiles(AppSettings.ProgramFolder, to.string());
    ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
    ASSERT_TRUE(fs::remove(to / kBackupManifest));
  }
  void Renew() {
    fs::remove_all(good);
    fs::copy(pristine, good);
  }
  CopyOutcome Restore(bool accepted = false) {
    return RestoreProgramFiles(AppSettings.ProgramFolder, good.string(), accepted);
  }

  // Nothing of the program changed, nothing of a restore left beside it.
  void ExpectLive(const std::string& where) {
    EXPECT_EQ(counted::StoreDump(DatabasePath()), liveDump) << where;
    EXPECT_EQ(Bytes(Folder() / "TD.dat"), liveData) << where;
    EXPECT_EQ(Bytes(Folder() / "TDI.dat"), liveIndex) << where;
    EXPECT_EQ(Bytes(Folder() / "Setting.ini"), "[Setting]\nFROM=live\n") << where;
    for (const auto& e : fs::directory_iterator(Folder())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.find(".restore") == std::string::npos && name.find(".old") == std::string::npos)
          << where << ": " << name;
    }
  }
  // Every table, every column and every file as the folder `from` holds them.
  void ExpectRestoredFrom(const fs::path& from, const std::string& where) {
    EXPECT_EQ(counted::StoreDump(DatabasePath()), counted::StoreDump((from / "Vantorium.mdb").string())) << where;
    EXPECT_EQ(Bytes(Folder() / "TD.dat"), Bytes(from / "TD.dat")) << where;
    EXPECT_EQ(Bytes(Folder() / "TDI.dat"), Bytes(from / "TDI.dat")) << where;
    EXPECT_EQ(Bytes(Folder() / "Setting.ini"), "[Setting]\nFROM=backup\n") << where;
  }

  fs::path earlier, good, pristine;
  std::string liveDump, liveData, liveIndex;
};

// Also rows of a program that kept no lines: the values their histograms give tell them apart.
TEST_F(UnlistedBackup, AFolderWhoseRecordsAreTheirResultsOwnIsRestoredWhole) {
  const fs::path store = good / "Vantorium.mdb";
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"as written", [] {}},
      {"rows of a program that kept no lines",
       [&] { SqlOn(store, "update Person set WMARKER2=0, WMARKER3=0, PMARKER2=null"); }},
  };
  for (const auto& [name, spoil] : cases) {
    Renew();
    spoil();
    const CopyOutcome out = Restore();
    ASSERT_TRUE(out.ok()) << name << ": " << (out.failed.empty() ? "" : out.failed[0]);
    EXPECT_FALSE(out.unchecked.has_value()) << name;
    ExpectRestoredFrom(good, name);
    // Sample 3 is its second count, with that count's record.
    EXPECT_EQ(Scalar("select group_concat(SampleNo || '@' || TestTime, ',') from Person"),
              "1@08:15:30,2@08:15:30,3@09:40:00,4@08:15:30")
        << name;
    MakeLive();
  }
}

TEST_F(UnlistedBackup, RecordsOfOtherCountsUnderTheResultsKeysAreRefused) {
  const size_t size = analyzer::kRawDataRecordSize;
  const fs::path store = good / "Vantorium.mdb";
  // Samples 1 and 4 share all three lines: only the values tell their records apart.
  const std::string lines = "select WMARKER2 || '/' || WMARKER3 || '/' || PMARKER2 from Person where SampleNo=";
  ASSERT_EQ(ScalarOn(store, lines + "'1'"), ScalarOn(store, lines + "'4'"));
  ASSERT_NE(ScalarOn(store, lines + "'1'"), "");
  // Every bin of record `n` replaced by the four bytes of one float.
  auto spoilBins = [&](size_t n, const std::string& bytes) {
    std::string d = Bytes(good / "TD.dat");
    for (size_t b = n * size; b < (n + 1) * size; b += 4) d.replace(b, 4, bytes);
    Put(good / "TD.dat", d);
  };
  const std::string nan("\x00\x00\xc0\x7f", 4), minusOne("\x00\x00\x80\xbf", 4);
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::vector<std::string> named, notNamed;  // samples the refusal names, and does not
    bool library = true;
  };
  const std::vector<Case> cases = {
      {"the raw files of the earlier backup: sample 3's histograms from its first count",
       [&] {
         fs::copy_file(earlier / "TD.dat", good / "TD.dat", fs::copy_options::overwrite_existing);
         fs::copy_file(earlier / "TDI.dat", good / "TDI.dat", fs::copy_options::overwrite_existing);
       },
       {"2026-12-09 3"},
       {"2026-12-09 1", "2026-12-09 2"}},
      {"the data records of samples 1 and 2 exchanged",
       [&] { ExchangeRecords(good / "TD.dat", size, 0, 1); },
       {"2026-12-09 1", "2026-12-09 2"},
       {"2026-12-09 3"}},
      {"the index records of samples 2 and 3 exchanged",
       [&] { ExchangeRecords(good / "TDI.dat", analyzer::kRawIndexRecordSize, 1, 2); },
       {"2026-12-09 2", "2026-12-09 3"},
       {"2026-12-09 1"}},
      {"the data records of samples 1 and 4 exchanged: a normal and an anaemic blood with the same lines",
       [&] { ExchangeRecords(good / "TD.dat", size, 0, 3); },
       {"2026-12-09 1", "2026-12-09 4"},
       {"2026-12-09 2", "2026-12-09 3"}},
      {"sample 4's record also under sample 1: one record of another blood",
       [&] {
         std::string d = Bytes(good / "TD.dat");
         d.replace(0, size, d.substr(3 * size, size));
         Put(good / "TD.dat", d);
       },
       {"2026-12-09 1"},
       {"2026-12-09 2", "2026-12-09 3", "2026-12-09 4"}},
      {"rows of a program that kept no lines, samples 1 and 4's records exchanged",
       [&] {
         SqlOn(store, "update Person set WMARKER2=0, WMARKER3=0, PMARKER2=null");
         ExchangeRecords(good / "TD.dat", size, 0, 3);
       },
       {"2026-12-09 1", "2026-12-09 4"},
       {"2026-12-09 2", "2026-12-09 3"}},
      {"sample 2's record holding no counts (not-a-number bins)", [&] { spoilBins(1, nan); },
       {"2026-12-09 2", "damaged"},
       {"2026-12-09 1", "2026-12-09 3"}},
      {"every record holding negative bins: none agrees, yet none is a count",
       [&] {
         for (size_t n = 0; n < 4; ++n) spoilBins(n, minusOne);
       },
       {"2026-12-09 1", "2026-12-09 2", "2026-12-09 3", "2026-12-09 4", "damaged"},
       {}},
      {"sample 3's record holding not-a-number bins, no algorithm library", [&] { spoilBins(2, nan); },
       {"2026-12-09 3", "damaged"},
       {"2026-12-09 1", "2026-12-09 2", "2026-12-09 4"},
       false},
  };
  for (const Case& c : cases) {
    Renew();
    measurement::SetZentilLibraryPath(c.library ? support::BuiltZentilPath() : kAbsentLibrary);
    c.spoil();
    const CopyOutcome out = Restore();
    EXPECT_FALSE(out.ok()) << c.name;
    EXPECT_FALSE(out.unchecked.has_value()) << c.name;
    EXPECT_TRUE(out.copied.empty()) << c.name;
    ASSERT_EQ(out.failed.size(), 1u) << c.name;
    for (const std::string& s : c.named) EXPECT_NE(out.failed[0].find(s), std::string::npos) << c.name << ": " << out.failed[0];
    for (const std::string& s : c.notNamed) EXPECT_EQ(out.failed[0].find(s), std::string::npos) << c.name << ": " << out.failed[0];
    ExpectLive(c.name);
    // Not even with the operator's consent.
    EXPECT_FALSE(Restore(true).ok()) << c.name;
    ExpectLive(c.name);
  }
}

TEST_F(UnlistedBackup, ASetThatCannotBeCheckedGoesInOnlyWhenAccepted) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    UncheckedReason reason;
  };
  const fs::path store = good / "Vantorium.mdb";
  const std::vector<Case> cases = {
      {"no algorithm library", [] { measurement::SetZentilLibraryPath(kAbsentLibrary); },
       UncheckedReason::LibraryMissing},
      {"every result's lines moved by the operator, its RDW not reportable",
       [&] { SqlOn(store, "update Person set LYMP='!' || LYMP, PLT='!' || PLT, RDWCV='- - -', RDWSD='- - -'"); },
       UncheckedReason::NoLinesStored},
      {"rows of a program that kept no lines, their values entered by hand or not reportable",
       [&] {
         SqlOn(store, "update Person set WMARKER2=0, WMARKER3=0, PMARKER2=null, LYMP='E' || LYMP, "
                      "RDWCV='- - -', RDWSD='- - -', PLT='!' || PLT");
       },
       UncheckedReason::NoLinesStored},
      {"lines found by another library for every result",
       [&] { SqlOn(store, "update Person set WMARKER2=WMARKER2+12.5"); }, UncheckedReason::NoLineAgrees},
  };
  for (const Case& c : cases) {
    Renew();
    measurement::SetZentilLibraryPath(support::BuiltZentilPath());
    c.spoil();
    const CopyOutcome asked = Restore();
    EXPECT_FALSE(asked.ok()) << c.name;
    ASSERT_TRUE(asked.unchecked.has_value()) << c.name << ": " << (asked.failed.empty() ? "" : asked.failed[0]);
    EXPECT_EQ(asked.unchecked->verdict, UnlistedSetVerdict::Unverifiable) << c.name;
    EXPECT_EQ(asked.unchecked->unchecked, c.reason) << c.name;
    EXPECT_TRUE(asked.failed.empty() && asked.missing.empty() && asked.copied.empty()) << c.name;
    ExpectLive(c.name + std::string(": asked"));

    const CopyOutcome accepted = Restore(true);
    ASSERT_TRUE(accepted.ok()) << c.name << ": " << (accepted.failed.empty() ? "" : accepted.failed[0]);
    ExpectRestoredFrom(good, c.name);
    MakeLive();  // the program's own set again for the next case
  }
}

// A store of profiles entered ahead of their counts has no result to mix up: nothing to ask.
TEST_F(UnlistedBackup, AStoreWithoutResultsNeedsNoQuestion) {
  SqlOn(pristine / "Vantorium.mdb", "update Person set WBC=null");
  Renew();
  measurement::SetZentilLibraryPath(kAbsentLibrary);
  const CopyOutcome out = Restore();
  EXPECT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
  EXPECT_FALSE(out.unchecked.has_value());
  ExpectRestoredFrom(pristine, "no results");
}

// The screen asks with a Yes/No box (No by default): No leaves everything as it was, Yes
// restores. A mismatch is refused with its reason and no question.
TEST_F(UnlistedBackup, TheScreenAsksBeforeASetThatCannotBeCheckedAndRefusesAMismatch) {
  const std::string question =
      "This backup has no manifest: it cannot be checked that its histograms belong to its results.\n"
      "The algorithm library cannot be loaded, so the raw data cannot be compared with the results.\n"
      "Restore it anyway?";
  auto run = [&](const std::function<void(ui::TestDriver&)>& answer) {
    CBakRecover screen;
    screen.mode = 0;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      s.Find(IDC_BAK_FOLDER)->SetWindowText(good.string());
      s.Press(ui::IDOK);
      EXPECT_EQ(s.MessageBoxText(), "Are you sure to recover the system data?");
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
      answer(s);
      s.Press(ui::IDCANCEL);
    }));
  };
  auto persons = [&] { return Scalar("select group_concat(SampleNo || '@' || TestTime, ',') from Person"); };
  // The restore runs off the screen's thread: its question and outcome come when its work has ended.
  auto boxText = [](ui::TestDriver& s) {
    EXPECT_TRUE(s.RunUntil([&s] { return s.MessageBox() != nullptr; }, 30000));
    return s.MessageBoxText();
  };

  measurement::SetZentilLibraryPath(kAbsentLibrary);
  run([&](ui::TestDriver& s) {
    EXPECT_EQ(boxText(s), question);
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_YESNO, ui::IDNO));
  });
  ExpectLive("answered No");

  run([&](ui::TestDriver& s) {
    EXPECT_EQ(boxText(s), question);
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_YESNO, ui::IDYES));
    EXPECT_EQ(boxText(s), "Recovery finished!");
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
  });
  EXPECT_EQ(persons(), "1@08:15:30,2@08:15:30,3@09:40:00,4@08:15:30");
  EXPECT_EQ(Bytes(Folder() / "TD.dat"), Bytes(pristine / "TD.dat"));
  EXPECT_EQ(Bytes(Folder() / "TDI.dat"), Bytes(pristine / "TDI.dat"));

  // With the library, the raw files of the earlier backup are refused, without a question.
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  fs::copy_file(earlier / "TD.dat", good / "TD.dat", fs::copy_options::overwrite_existing);
  const std::string before = counted::StoreDump(DatabasePath());
  run([&](ui::TestDriver& s) {
    const std::string text = boxText(s);
    EXPECT_EQ(text.rfind("Recovery failed!\n", 0), 0u) << text;
    EXPECT_NE(text.find("2026-12-09 3"), std::string::npos) << text;
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
  });
  EXPECT_EQ(counted::StoreDump(DatabasePath()), before);
  EXPECT_EQ(Bytes(Folder() / "TD.dat"), Bytes(pristine / "TD.dat"));
}

}  // namespace
