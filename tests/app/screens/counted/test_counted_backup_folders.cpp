// Backup folders without a manifest, as the program itself writes them: samples counted on the
// test screen over the board simulator with its counting noise (some with the algorithm library,
// some kept for later without it), the count time an engineer set, the values stored with the
// program's decimals. A restore takes such a folder untouched without a question, whatever the
// restoring program's own decimals and count time; it refuses, naming the samples, a store
// beside raw files of another moment and kept counts holding records not their own; and it
// asks, naming them, about counts kept by an earlier program without their counts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer/raw_test_data.h"
#include "app/screens/backup_files.h"
#include "app/screens/backup_set.h"
#include "core/data_store.h"
#include "core/value_format.h"
#include "counted_results.h"
#include "measurement/screen/sample_test_screen.h"
#include "measurement/zentil_call.h"
#include "tests/measurement/screen/counted_sample.h"
#include "tests/support/program_folder.h"

namespace fs = std::filesystem;
using boardsim::Profile;

namespace {

std::string Bytes(const fs::path& p) { return support::FileBytes(p.string()); }

// The first column of every row of a query on a store outside the program, one per line.
std::string ColumnOn(const fs::path& store, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string text;
  if (sqlite3_open_v2(store.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        text += (sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "") +
                std::string("\n");
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return text;
}

// A kept text as a program wrote it before the counts (and each count's HGB readings and the X-B
// place) were kept: the words of the counts and the place gone, the last count's readings alone.
std::string WithoutCounts(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) {
    if (word.rfind("c1=", 0) == 0 || word.rfind("c2=", 0) == 0 || word.rfind("c3=", 0) == 0 ||
        word.rfind("xb", 0) == 0)
      continue;
    if (word.rfind("hgb=", 0) == 0 && word.find(',') != std::string::npos) word = "hgb=" + word.substr(word.rfind(',') + 1);
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

constexpr const char* kAbsentLibrary = "/nonexistent/libZentil.so";

class CountedBackupFolders : public CountedSampleTest {
 protected:
  void SetUp() override {
    CountedSampleTest::SetUp();
    sim.WithModel([](boardsim::BoardModel& m) { m.SetNoise(true); });
    // The count time an engineer set: the library places the PLT line of a blood with few
    // platelets by it.
    Sql("update EngineeringAdjust set WBCTIME=80, RBCTIME=80");
    Write("Setting.ini", "[Setting]\nFROM=backup\n");
    a = folder_ / "a";
    b = folder_ / "b";
    // Samples 1-4 computed, 5 and 6 kept for later (no library): the first set.
    Count({Profile::Normal, Profile::Thrombocytopenic, Profile::Anaemic, Profile::Leukocytosis}, true);
    Count({Profile::Normal, Profile::Thrombocytopenic}, false);
    ASSERT_EQ(ColumnOn(DatabasePath(), "select SampleNo from Person where CountInputs is not null order by 1"),
              "5\n6\n");
    Backup(a);
    // Samples 3 and 4 counted again (their rows gone, the numbers given out anew): the second set
    // holds their new records under the same keys, and the first set's records of 5 and 6.
    Sql("delete from Person where cast(SampleNo as integer) >= 3");
    Count({Profile::Leukocytosis, Profile::Normal}, true);
    Backup(b);
    ASSERT_EQ(Bytes(a / "TDI.dat"), Bytes(b / "TDI.dat"));
    measurement::SetZentilLibraryPath(std::string(QUORVEX_PROGRAM_DIR) + "/libZentil.so");
    Write("Setting.ini", "[Setting]\nFROM=live\n");
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name, std::ios::trunc) << text; }

  // Samples of the bloods counted one after the other on the test screen.
  void Count(const std::vector<Profile>& bloods, bool withLibrary) {
    measurement::SetZentilLibraryPath(withLibrary ? std::string(QUORVEX_PROGRAM_DIR) + "/libZentil.so" : kAbsentLibrary);
    measurement::CSampleTest screen(nullptr);
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              for (Profile p : bloods) {
                                sim.SetProfile(p);
                                ASSERT_TRUE(CountOne(s, screen));
                              }
                              Leave(s, screen);
                            }));
  }
  // A backup as an earlier program left it: the set without its manifest.
  void Backup(const fs::path& to) {
    const CopyOutcome out = BackupProgramFiles(AppSettings.ProgramFolder, to.string());
    ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
    ASSERT_TRUE(fs::remove(to / kBackupManifest));
  }
  // A fresh copy of set `from`, spoiled by `spoil`, to restore from.
  fs::path Copy(const fs::path& from, const std::function<void(const fs::path&)>& spoil) {
    const fs::path to = folder_ / "restore-from";
    fs::remove_all(to);
    fs::copy(from, to);
    spoil(to);
    return to;
  }

  struct Live {
    std::string store, data, index, settings;
  };
  Live TakeLive() {
    return {counted::StoreDump(DatabasePath()), Bytes(folder_ / "TD.dat"), Bytes(folder_ / "TDI.dat"),
            Bytes(folder_ / "Setting.ini")};
  }
  void ExpectLive(const Live& live, const std::string& where) {
    EXPECT_EQ(counted::StoreDump(DatabasePath()), live.store) << where;
    EXPECT_EQ(Bytes(folder_ / "TD.dat"), live.data) << where;
    EXPECT_EQ(Bytes(folder_ / "TDI.dat"), live.index) << where;
    EXPECT_EQ(Bytes(folder_ / "Setting.ini"), live.settings) << where;
  }
  // Every table, every column and every file as the folder holds them.
  void ExpectRestoredFrom(const fs::path& from, const std::string& where) {
    EXPECT_EQ(counted::StoreDump(DatabasePath()), counted::StoreDump((from / "Vantorium.mdb").string())) << where;
    EXPECT_EQ(Bytes(folder_ / "TD.dat"), Bytes(from / "TD.dat")) << where;
    EXPECT_EQ(Bytes(folder_ / "TDI.dat"), Bytes(from / "TDI.dat")) << where;
    EXPECT_EQ(Bytes(folder_ / "Setting.ini"), "[Setting]\nFROM=backup\n") << where;
  }

  // How a refusal or a question names sample n.
  static std::string Name(int n) { return Today() + " " + std::to_string(n); }

  fs::path a, b;
};

// The restoring program's own decimals and count time are not those the folder's counts were
// stored with: the check computes each row as its count did (the store's count time, the row's
// decimals), so every computed row is compared and agrees, and every kept row's record is its
// counts' mean. A count time changed after the counts leaves the PLT line of a blood with few
// platelets uncompared, not the set refused.
TEST_F(CountedBackupFolders, AnUntouchedFolderIsRestoredWithoutAQuestion) {
  const auto counted = UnitDecimals;
  struct Case {
    const char* name;
    std::function<void()> program;
    std::function<void(const fs::path&)> folder = [](const fs::path&) {};
  };
  const std::vector<Case> cases = {
      {"the program's settings those of the counts", [] {}},
      {"the program's decimals not loaded yet (all 0) and its count time the default",
       [&] {
         UnitDecimals.fill(0);
         Sql("update EngineeringAdjust set WBCTIME=50, RBCTIME=50");
       }},
      {"the program's decimals all 3", [] { UnitDecimals.fill(3); }},
      {"the count time set anew after the counts, before the backup", [] {},
       [](const fs::path& set) {
         counted::SqlOn((set / "Vantorium.mdb").string(), "update EngineeringAdjust set WBCTIME=30, RBCTIME=30");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitDecimals = counted;
    c.program();
    for (const fs::path& original : {a, b}) {
      const fs::path set = Copy(original, c.folder);
      const UnlistedSetCheck check = CheckRecordsAgainstRows((set / "Vantorium.mdb").string(), (set / "TDI.dat").string(),
                                                             (set / "TD.dat").string());
      EXPECT_EQ(check.verdict, UnlistedSetVerdict::Consistent) << original << ": " << check.why;
      EXPECT_EQ(check.results, original == a ? 6 : 4) << original;
      EXPECT_EQ(check.compared, 4) << original;
      EXPECT_EQ(check.agreeing, 4) << original;
      EXPECT_EQ(check.keptAgreeing, original == a ? 2 : 0) << original;
      EXPECT_TRUE(check.keptUnchecked.empty()) << original;
    }
    const fs::path from = Copy(a, c.folder);
    const CopyOutcome out = RestoreProgramFiles(AppSettings.ProgramFolder, from.string());
    ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
    EXPECT_FALSE(out.unchecked.has_value());
    ExpectRestoredFrom(from, c.name);
    Write("Setting.ini", "[Setting]\nFROM=live\n");
  }
  UnitDecimals = counted;
}

// Refused with nothing changed, not even with the operator's consent, naming exactly the samples
// whose records are not their own.
TEST_F(CountedBackupFolders, RecordsThatAreNotTheRowsOwnAreRefusedNamingTheSamples) {
  const size_t size = analyzer::kRawDataRecordSize;
  struct Case {
    const char* name;
    std::function<fs::path()> folder;
    std::vector<int> named;
  };
  auto rawOf = [](const fs::path& other) {
    return [other](const fs::path& to) {
      fs::copy_file(other / "TD.dat", to / "TD.dat", fs::copy_options::overwrite_existing);
      fs::copy_file(other / "TDI.dat", to / "TDI.dat", fs::copy_options::overwrite_existing);
    };
  };
  const std::vector<Case> cases = {
      {"the first set's store beside the raw files of the second: samples 3 and 4 counted again",
       [&] { return Copy(a, rawOf(b)); }, {3, 4}},
      {"the second set's store beside the raw files of the first", [&] { return Copy(b, rawOf(a)); }, {3, 4}},
      {"the records of the kept samples 5 and 6 exchanged",
       [&] { return Copy(a, [&](const fs::path& to) { counted::ExchangeRecords((to / "TD.dat").string(), size, 4, 5); }); },
       {5, 6}},
      {"kept sample 6 holding the record of computed sample 2",
       [&] {
         return Copy(a, [&](const fs::path& to) {
           std::string data = Bytes(to / "TD.dat");
           data.replace(5 * size, size, data.substr(1 * size, size));
           std::ofstream(to / "TD.dat", std::ios::binary | std::ios::trunc) << data;
         });
       },
       {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path from = c.folder();
    const Live live = TakeLive();
    for (bool accepted : {false, true}) {
      const CopyOutcome out = RestoreProgramFiles(AppSettings.ProgramFolder, from.string(), accepted);
      EXPECT_FALSE(out.ok());
      EXPECT_FALSE(out.unchecked.has_value());
      EXPECT_TRUE(out.copied.empty());
      ASSERT_EQ(out.failed.size(), 1u);
      for (int n = 1; n <= 6; ++n) {
        const bool named = std::find(c.named.begin(), c.named.end(), n) != c.named.end();
        EXPECT_EQ(out.failed[0].find(Name(n)) != std::string::npos, named) << n << ": " << out.failed[0];
      }
      ExpectLive(live, c.name);
    }
  }
}

// Counts kept by a program that kept no counts: nothing tells whose record they hold, so the
// operator is asked, with the samples named in each language; No changes nothing, Yes restores.
TEST_F(CountedBackupFolders, KeptCountsWithoutTheirCountsAreRestoredOnlyWhenAccepted) {
  const fs::path store = a / "Vantorium.mdb";
  const std::string texts = ColumnOn(store, "select CountInputs from Person where CountInputs is not null order by 1");
  std::istringstream lines(texts);
  std::string text;
  while (std::getline(lines, text)) {
    const std::string old = WithoutCounts(text);
    ASSERT_NE(old, text);
    counted::SqlOn(store.string(), "update Person set CountInputs='" + old + "' where CountInputs='" + text + "'");
  }
  for (const bool exchanged : {false, true}) {
    SCOPED_TRACE(exchanged ? "their records exchanged" : "their own records");
    const fs::path from = Copy(a, [&](const fs::path& to) {
      if (exchanged) counted::ExchangeRecords((to / "TD.dat").string(), analyzer::kRawDataRecordSize, 4, 5);
    });
    const Live live = TakeLive();
    const CopyOutcome asked = RestoreProgramFiles(AppSettings.ProgramFolder, from.string());
    ASSERT_TRUE(asked.unchecked.has_value()) << (asked.failed.empty() ? "" : asked.failed[0]);
    EXPECT_EQ(asked.unchecked->verdict, UnlistedSetVerdict::Unverifiable);
    EXPECT_EQ(asked.unchecked->unchecked, UncheckedReason::KeptWithoutCounts);
    EXPECT_EQ(asked.unchecked->keptUnchecked, (std::vector<std::string>{Name(5), Name(6)}));
    // The computed samples agree all the same.
    EXPECT_EQ(asked.unchecked->agreeing, 4);
    std::vector<std::string> questions;
    for (int language = 0; language < 5; ++language) {
      const std::string q = UncheckedRestoreQuestion(*asked.unchecked, language);
      EXPECT_NE(q.find(Name(5) + ", " + Name(6)), std::string::npos) << language << ": " << q;
      EXPECT_TRUE(std::find(questions.begin(), questions.end(), q) == questions.end()) << language;
      questions.push_back(q);
    }
    EXPECT_EQ(questions[1],
              "This backup has no manifest: it cannot be checked that its histograms belong to its results.\n"
              "These results are not computed yet and were kept without their counts, so their raw data cannot be "
              "checked: " + Name(5) + ", " + Name(6) + "\nRestore it anyway?");
    ExpectLive(live, "asked");
    const CopyOutcome accepted = RestoreProgramFiles(AppSettings.ProgramFolder, from.string(), true);
    ASSERT_TRUE(accepted.ok()) << (accepted.failed.empty() ? "" : accepted.failed[0]);
    ExpectRestoredFrom(from, "accepted");
    Write("Setting.ini", "[Setting]\nFROM=live\n");
  }
}

}  // namespace
