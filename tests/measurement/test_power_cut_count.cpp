// A power cut at each durable step of a count's save (TD.dat, TDI.dat, the Person row): after
// the program starts again the store is whole, every row has its own histograms, a result the
// count reported as stored is there, and the next count is stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analyzer/raw_test_data_rewrite.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/db_errors.h"
#include "core/value_format.h"
#include "measurement/count_note.h"
#include "measurement/result_save.h"
#include "measurement/retest_keep.h"
#include "measurement/run_result.h"
#include "measurement/result_saver.h"
#include "platform/db/connection.h"
#include "platform/sys/clock.h"
#include "program_folder.h"
#include "tests/support/count_after_cut.h"
#include "tests/support/io_faults.h"
#include "tests/support/power_cut.h"

using namespace measurement;

namespace {

using support::CountSample;
using Counted = support::CountedSample;

class CountPowerCut : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    SetZentilLibraryPath(BuiltZentilPath());
    UnitDecimals = {2, 1, 2, 0, 1, 1, 1, 0, 1, 1, 0, 1, 3, 1};
  }
  void TearDown() override {
    SetZentilLibraryPath("");
    sys::Clock::UseReal();
  }

  // The program starts again on what the disk holds, as its start-up does, and is checked.
  void StartAndCheck(const std::string& where, const std::map<int, Counted>& mustStay,
                     const std::map<int, Counted>& known) {
    ClearRecentDbErrors();
    {
      CADOConn conn;
      ASSERT_TRUE(RunCoreStartup(conn)) << where;
      conn.Disconnect();
    }
    std::string error;
    ASSERT_TRUE(analyzer::RecoverRawRewrite(dir, &error)) << where << ": " << error;
    EXPECT_EQ(Scalar("pragma integrity_check"), "ok") << where;

    // Every row has its own sample's record; the results said to be stored are there.
    db::Connection c;
    ASSERT_TRUE(c.Open(DatabasePath())) << where;
    auto rs = c.OpenRecordset("select SampleNo, TestDate from Person");
    std::map<int, bool> rows;
    for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext()) {
      const std::string no = rs->Field(0).AsText(), date = rs->Field(1).AsText();
      rows[std::stoi(no)] = true;
      const auto k = known.find(std::stoi(no));
      ASSERT_NE(k, known.end()) << where << ": sample " << no;
      EXPECT_TRUE(support::HasItsOwnRecord(dir, date, std::stoi(no), k->second))
          << where << ": sample " << no << " has no record or another sample's";
    }
    rs.reset();
    c.Close();
    for (const auto& [no, counted] : mustStay) EXPECT_TRUE(rows.count(no)) << where << ": sample " << no << " lost";
  }

  MeasurementFolder folder;
  const std::string dir = folder.folder();
};

TEST_F(CountPowerCut, ACutAtEachStepOfACountsSaveLosesNothingStored) {
  // Where the count is saved: on the calling thread with the screen's kept connection, or on the
  // screen's save worker, whose thread keeps its connection from its first save on: that save's
  // commit flushes the folder (with the store's log), the next ones do not.
  enum class Saver { Screen, NewWorker, UsedWorker };
  struct Scenario {
    const char* name;
    bool earlierResult;  // a result stored before (the raw files exist), or a fresh folder
    Saver saver;
  };
  const Scenario scenarios[] = {{"first count of a fresh folder", false, Saver::Screen},
                                {"a count after a stored one", true, Saver::Screen},
                                {"the save worker's first count, its connection opened by it", true, Saver::NewWorker},
                                {"the save worker's next count, on its kept connection", true, Saver::UsedWorker}};
  for (const Scenario& s : scenarios) {
    std::map<int, Counted> before;
    auto resetFiles = [&] {
      std::filesystem::remove(folder.file("TD.dat"));
      std::filesystem::remove(folder.file("TDI.dat"));
      Exec("delete from Person");
      before.clear();
      if (s.earlierResult) {
        before[11] = CountSample(dir, 11);
        ASSERT_TRUE(before[11].stored);
      }
    };
    Counted counted;
    // The program's screen keeps its connection through many counts: only its first commit
    // flushes the folder (with the store's log file), so a count's commit flushes none.
    std::unique_ptr<CADOConn> screen;
    std::unique_ptr<ResultSaver> worker;
    auto reset = [&] {
      resetFiles();
      screen = std::make_unique<CADOConn>();
      ASSERT_EQ(screen->Execute("delete from XBQCRunResult"), 1);
      if (s.saver == Saver::Screen) return;
      worker = std::make_unique<ResultSaver>();
      if (s.saver == Saver::UsedWorker) {
        // The worker's first save, before the cut's program run: its connection is kept.
        bool deleted = false;
        ASSERT_TRUE(worker->Start([&](CADOConn& conn) { deleted = conn.Execute("delete from SysLog") == 1; }, 0, 0));
        worker->Wait();
        ASSERT_TRUE(deleted);
      }
    };
    auto action = [&] {
      if (worker) {
        EXPECT_TRUE(worker->Start([&](CADOConn& conn) { counted = CountSample(conn, dir, 12); }, 0, 0));
        // The cut ends the program: the worker ends with it, its connection as a killed one's.
        worker.reset();
      } else {
        counted = CountSample(*screen, dir, 12);
      }
      screen.reset();
      return counted.stored;
    };
    auto check = [&](const std::string& where, bool saidStored) {
      const std::string at = std::string(s.name) + ", " + where;
      std::map<int, Counted> mustStay = before, known = before;
      known[12] = counted;
      if (saidStored) mustStay[12] = counted;
      StartAndCheck(at, mustStay, known);
      // The next count after the start is stored with its own record, and nothing is lost by it.
      known[13] = CountSample(dir, 13);
      EXPECT_TRUE(known[13].stored) << at;
      mustStay[13] = known[13];
      StartAndCheck(at + ", then a count", mustStay, known);
    };
    support::EachPowerCut({folder.path().string()}, reset, action, check);
  }
}

// Every column of a sample's row of the day as text ("<Null>" for Null); empty when there is none.
std::vector<std::string> StoredRow(const std::string& sampleNo, const std::string& date) {
  std::vector<std::string> row;
  db::Connection c;
  if (!c.Open(DatabasePath())) return {"<no store>"};
  auto rs = c.OpenRecordset("select * from Person where SampleNo='" + sampleNo + "' and TestDate='" + date + "'");
  if (rs->IsOpen() && !rs->IsEOF()) {
    for (int i = 0; i < rs->FieldCount(); ++i) {
      const db::Value v = rs->Field(i);
      row.push_back(v.IsNull() ? "<Null>" : v.AsText());
    }
  }
  rs.reset();
  c.Close();
  return row;
}

// Whether an earlier record is kept aside in the store for a retest.
bool KeptAside() { return support::QueryText("select count(*) from RetestEarlier") != "0"; }

// The system log's rows of the sample test event, as "Time|Result".
std::vector<std::string> SampleTestLog() {
  std::vector<std::string> rows;
  db::Connection c;
  if (!c.Open(DatabasePath())) return {"<no store>"};
  auto rs = c.OpenRecordset("select Time, Result from SysLog where Event='Sample test' order by rowid");
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext()) rows.push_back(rs->Field(0).AsText() + "|" + rs->Field(1).AsText());
  rs.reset();
  c.Close();
  return rows;
}

// A count's result is shown before its raw record and row are stored. With the note of the count
// in progress written at the count's start, a power cut at any step of the count (the note, the
// raw record, the row, the note's removal) leaves, after the next start-up, either the count's
// row whole and nothing named, or no row of the count and exactly its sample number and time
// named on the screen and in the system log; the next count is stored as usual.
TEST_F(CountPowerCut, AResultShownAndLostByACutIsNamedAtTheNextStart) {
  const std::string note = folder.file(kCountNoteFile);
  // The count of sample 12 starts at 08:15:30; its result comes at the same second on the
  // manual clock. Named at the start-up, one hour later.
  const sys::LocalTime countStart{2026, 12, 9, 8, 15, 30, 0, 3};
  const sys::LocalTime restart{2026, 12, 9, 9, 15, 0, 0, 3};
  const std::string name =
      "Sample 12 (count started 2026-12-09 08:15:30): its result may have been shown but was not kept; count it again";
  // Stored with the LIS send and the automatic print switched on, neither yet begun.
  const std::string undelivered =
      "Sample 12 (2026-12-09 08:15:30) is stored, but when the program ended it was not sent to the LIS; not "
      "printed. Send or print it from the results as needed";
  struct Scenario {
    const char* name;
    bool earlierRow;  // sample 12 was counted at 07:40:00 already (the count updates its row)
  };
  const Scenario scenarios[] = {{"a new sample", false}, {"a recount of a stored sample", true}};
  for (const Scenario& s : scenarios) {
    std::vector<std::string> whole, earlier;  // the row as the count stores it, and as it was
    std::unique_ptr<CADOConn> screen;
    bool noteWritten = false, stored = false;
    auto reset = [&] {
      std::filesystem::remove(folder.file("TD.dat"));
      std::filesystem::remove(folder.file("TDI.dat"));
      std::filesystem::remove(note);
      Exec("delete from Person");
      Exec("delete from ResultDelivery");
      Exec("delete from SysLog");
      if (s.earlierRow) {
        sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 7, 40, 0, 0, 3});
        ASSERT_TRUE(CountSample(dir, 12).stored);
        earlier = StoredRow("12", "2026-12-09");
      }
      sys::Clock::SetManualLocalTime(countStart);
      screen = std::make_unique<CADOConn>();
    };
    // As the test screen runs a count: the note at the start, the result, then the note removed
    // once the row is stored.
    auto action = [&] {
      CountNoteKeeper keeper(note);
      noteWritten = keeper.Begin("12", sys::Clock::Now());
      stored = CountSample(*screen, dir, 12, -1, true).stored;
      if (stored)
        keeper.Stored();
      else
        keeper.NotStored();
      screen.reset();
      return stored;
    };
    auto check = [&](const std::string& where, bool) {
      const std::string at = std::string(s.name) + ", " + where;
      sys::Clock::SetManualLocalTime(restart);
      std::string shown;
      {
        CADOConn conn;
        ASSERT_TRUE(RunCoreStartup(conn)) << at;
        NameWhatTheLastEndLeft(conn, AppSettings.ProgramFolder, 1);
        shown = LostCountNotice;
        conn.Disconnect();
      }
      const std::vector<std::string> row = StoredRow("12", "2026-12-09");
      const std::vector<std::string> log = SampleTestLog();
      if (whole.empty()) {
        // The count without a cut: its row is what every cut must leave whole or not at all.
        ASSERT_TRUE(stored) << at;
        whole = row;
        ASSERT_GE(whole.size(), 3u) << at;
        EXPECT_EQ(whole[0], "12");
        EXPECT_EQ(whole[1], "2026-12-09");
        EXPECT_EQ(whole[2], "08:15:30");
      }
      // A note that names a loss stays until the test screen's box is answered; no other
      // outlives the start-up.
      EXPECT_EQ(std::filesystem::exists(note), !shown.empty() && shown != undelivered) << at;
      if (!shown.empty()) LostCountSeen(note);  // the operator answers the box
      if (!noteWritten) {
        // The machine stopped at the count's start: no result was shown, none is named.
        EXPECT_EQ(row, earlier) << at;
        EXPECT_EQ(shown, "") << at;
        EXPECT_TRUE(log.empty()) << at;
      } else if (row == whole) {
        // Stored with its deliveries, whatever the note's fate: neither went, and the box and the
        // system log say so. (A row is never stored without its delivery row: one unit.)
        EXPECT_EQ(shown, undelivered) << at;
        EXPECT_EQ(log, std::vector<std::string>{"09:15:00|" + undelivered}) << at;
      } else {
        // No row of the count: the earlier result as it was, or none at all.
        EXPECT_EQ(row, earlier) << at;
        EXPECT_EQ(shown, name) << at;
        EXPECT_EQ(log, std::vector<std::string>{"09:15:00|" + name}) << at;
      }
      // The next count (the sample counted again) is stored, and nothing more is named.
      sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 9, 20, 0, 0, 3});
      {
        CADOConn conn;
        CountNoteKeeper keeper(note);
        EXPECT_TRUE(keeper.Begin("12", sys::Clock::Now())) << at;
        EXPECT_TRUE(CountSample(conn, dir, 12).stored) << at;
        keeper.Stored();
        conn.Disconnect();
      }
      const std::vector<std::string> again = StoredRow("12", "2026-12-09");
      ASSERT_GE(again.size(), 3u) << at;
      EXPECT_EQ(again[2], "09:20:00") << at;
      CADOConn conn;
      EXPECT_EQ(NameLostCount(conn, AppSettings.ProgramFolder, 1), "") << at;
      conn.Disconnect();
      EXPECT_EQ(SampleTestLog().size(), log.size()) << at;
    };
    support::EachPowerCut({folder.path().string()}, reset, action, check);
  }
}

// A retest (sample 12 counted again on the same day) replaces the sample's raw record in place
// before its row is written. A power cut at any step of the retest's save (the earlier record
// kept aside, the record replaced, the row, the kept record removed) leaves, after the next
// start-up, the sample's row either the earlier result, drawn with the earlier result's own
// histograms, or the retest, with the retest's: nothing is named as affected and nothing kept
// aside outlives the start-up. The next retest is then stored with its own record.
TEST_F(CountPowerCut, ACutRetestLeavesTheEarlierResultWithItsOwnHistograms) {
  const std::string date = "2026-12-09";
  std::vector<std::string> earlierRow, whole;
  Counted earlier, retest;
  std::unique_ptr<CADOConn> screen;
  auto reset = [&] {
    std::filesystem::remove(folder.file("TD.dat"));
    std::filesystem::remove(folder.file("TDI.dat"));
    Exec("delete from RetestEarlier");
    Exec("delete from Person");
    Exec("delete from SysLog");
    sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 7, 40, 0, 0, 3});
    earlier = CountSample(dir, 12);
    ASSERT_TRUE(earlier.stored);
    earlierRow = StoredRow("12", date);
    sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    screen = std::make_unique<CADOConn>();
  };
  auto action = [&] {
    retest = CountSample(*screen, dir, 12, /*seed=*/77);
    screen.reset();
    return retest.stored;
  };
  auto check = [&](const std::string& where, bool saidStored) {
    sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 9, 15, 0, 0, 3});
    std::vector<std::string> told;
    {
      CADOConn conn;
      ASSERT_TRUE(RunCoreStartup(conn)) << where;
      told = SettleRetestKeep(conn, AppSettings.ProgramFolder, 1);
      conn.Disconnect();
    }
    const std::vector<std::string> row = StoredRow("12", date);
    if (whole.empty()) {
      // The retest without a cut: its row is what every cut must leave whole or not at all.
      ASSERT_TRUE(saidStored) << where;
      whole = row;
      ASSERT_GE(whole.size(), 3u) << where;
      EXPECT_EQ(whole[2], "08:15:30");
      ASSERT_NE(whole, earlierRow);
    }
    EXPECT_TRUE(told.empty()) << where;
    EXPECT_FALSE(KeptAside()) << where;
    if (saidStored) EXPECT_EQ(row, whole) << where;
    if (row == whole) {
      EXPECT_TRUE(support::HasItsOwnRecord(dir, date, 12, retest)) << where << ": the retest without its histograms";
    } else {
      EXPECT_EQ(row, earlierRow) << where;
      EXPECT_TRUE(support::HasItsOwnRecord(dir, date, 12, earlier)) << where << ": the earlier result drawn with another count's histograms";
    }
    EXPECT_TRUE(SampleTestLog().empty()) << where;
    // The next retest is stored with its own record and leaves nothing kept aside.
    sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 9, 20, 0, 0, 3});
    const Counted again = CountSample(dir, 12, /*seed=*/78);
    EXPECT_TRUE(again.stored) << where;
    EXPECT_TRUE(support::HasItsOwnRecord(dir, date, 12, again)) << where;
    const std::vector<std::string> after = StoredRow("12", date);
    ASSERT_GE(after.size(), 3u) << where;
    EXPECT_EQ(after[2], "09:20:00") << where;
    EXPECT_FALSE(KeptAside()) << where;
  };
  support::EachPowerCut({folder.path().string()}, reset, action, check);
}

// A retest whose row the store refuses puts the earlier record back. When that write fails too
// it is told after the result's own notice, and the earlier record stays kept aside: a retest
// of the sample meanwhile keeps it (not what the raw file now holds), and the next start puts it
// back, telling nothing more. A start that cannot put it back names the earlier result to the
// operator and in the system log, and leaves it for the start after.
TEST_F(CountPowerCut, AFailedPutBackIsToldAndTriedAgainAtTheNextStart) {
  const std::string date = "2026-12-09";
  const std::string named =
      "Sample 12 (2026-12-09 07:40:00): the histograms of its stored result could not be put back; they may be "
      "those of a later count that was not kept";
  std::vector<std::string> notices;
  SetHandOffNotice([&](const std::string& text) { notices.push_back(text); });
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 7, 40, 0, 0, 3});
  const Counted earlier = CountSample(dir, 12);
  ASSERT_TRUE(earlier.stored);
  const std::vector<std::string> earlierRow = StoredRow("12", date);
  Exec("create trigger RefuseRetest before update on Person begin select raise(abort, 'refused'); end");
  {
    support::IoFaults faults;
    // The retest's record goes in; every write of TD.dat after it fails.
    faults.Add({sys::IoOp::Write, "TD.dat", 2, support::IoFaults::Error(EIO), -1});
    sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    EXPECT_FALSE(CountSample(dir, 12, /*seed=*/77).stored);
    EXPECT_GE(faults.ErrorsGiven(), 1);
  }
  EXPECT_EQ(notices, (std::vector<std::string>{"The result could not be saved; it is not printed or sent", named}));
  EXPECT_TRUE(KeptAside());
  EXPECT_EQ(StoredRow("12", date), earlierRow);
  EXPECT_FALSE(support::HasItsOwnRecord(dir, date, 12, earlier));  // the failed retest's record is in its place

  // Counted again and refused again: the kept record, the earlier result's own, goes back.
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 8, 30, 0, 0, 3});
  EXPECT_FALSE(CountSample(dir, 12, /*seed=*/79).stored);
  EXPECT_TRUE(support::HasItsOwnRecord(dir, date, 12, earlier));
  EXPECT_FALSE(KeptAside());

  // Refused once more with the put-back failing; then starts: one that cannot put it back either,
  // then one that can.
  {
    support::IoFaults faults;
    faults.Add({sys::IoOp::Write, "TD.dat", 2, support::IoFaults::Error(EIO), -1});
    sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 8, 45, 0, 0, 3});
    EXPECT_FALSE(CountSample(dir, 12, /*seed=*/80).stored);
  }
  Exec("drop trigger RefuseRetest");
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 9, 15, 0, 0, 3});
  {
    support::IoFaults faults;
    faults.Add({sys::IoOp::Write, "TD.dat", 1, support::IoFaults::Error(EIO), -1});
    CADOConn conn;
    ASSERT_TRUE(RunCoreStartup(conn));
    EXPECT_EQ(SettleRetestKeep(conn, AppSettings.ProgramFolder, 1), std::vector<std::string>{named});
    conn.Disconnect();
  }
  EXPECT_EQ(SampleTestLog(), std::vector<std::string>{"09:15:00|" + named});
  EXPECT_TRUE(KeptAside());
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 10, 0, 0, 0, 3});
  {
    CADOConn conn;
    ASSERT_TRUE(RunCoreStartup(conn));
    EXPECT_TRUE(SettleRetestKeep(conn, AppSettings.ProgramFolder, 1).empty());
    conn.Disconnect();
  }
  EXPECT_FALSE(KeptAside());
  EXPECT_EQ(StoredRow("12", date), earlierRow);
  EXPECT_TRUE(support::HasItsOwnRecord(dir, date, 12, earlier));
  EXPECT_EQ(SampleTestLog().size(), 1u);
  SetHandOffNotice(nullptr);
}

// Entries kept aside that the start cannot read: each is named by itself, the others are settled
// as ever. A damaged entry whose sample's row is still the earlier result names that result
// (its histograms may be the cut retest's); one whose row is the retest's has nothing to name.
TEST_F(CountPowerCut, ADamagedEntryKeptAsideIsNamedAndTheOthersAreSettled) {
  const std::string date = "2026-12-09";
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 7, 40, 0, 0, 3});
  const Counted earlier = CountSample(dir, 12);
  ASSERT_TRUE(earlier.stored);
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 7, 45, 0, 0, 3});
  ASSERT_TRUE(CountSample(dir, 13).stored);
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 7, 50, 0, 0, 3});
  const Counted fourteen = CountSample(dir, 14);
  ASSERT_TRUE(fourteen.stored);
  // Sample 14's intact entry, kept as a retest keeps it, and its record then written over.
  {
    CADOConn conn;
    measurement::RetestEarlier e{"14", date, "07:50:00", "08:20:00", {}};
    ASSERT_TRUE(measurement::ReadTestDataRecord(dir, measurement::TestDataKey(date, "14"), &e.record));
    ASSERT_TRUE(KeepEarlierRecord(conn, &e));
    conn.Disconnect();
  }
  measurement::HistogramBuffers other{};
  other.wbc[100] = 7;
  ASSERT_EQ(measurement::WriteTestDataRecord(dir, measurement::TestDataKey(date, "14"), other),
            measurement::TestDataWrite::Written);
  Exec("insert into RetestEarlier values('12','" + date + "','07:40:00','08:15:30','0a0b')");     // record cut short
  Exec("insert into RetestEarlier values('13','" + date + "','07:4','08:16:00','" + std::string(5120, 'f') +
       "')");  // a time damaged, and sample 13's row is still the earlier result
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 9, 15, 0, 0, 3});
  std::vector<std::string> told;
  {
    CADOConn conn;
    ASSERT_TRUE(RunCoreStartup(conn));
    told = SettleRetestKeep(conn, AppSettings.ProgramFolder, 1);
    conn.Disconnect();
  }
  const std::vector<std::string> named = {
      "Sample 12 (2026-12-09 07:40:00): the histograms of its stored result could not be put back; they may be "
      "those of a later count that was not kept",
      "Sample 13 (2026-12-09 07:45:00): the histograms of its stored result could not be put back; they may be "
      "those of a later count that was not kept"};
  EXPECT_EQ(told, named);
  EXPECT_EQ(SampleTestLog(), (std::vector<std::string>{"09:15:00|" + named[0], "09:15:00|" + named[1]}));
  EXPECT_TRUE(support::HasItsOwnRecord(dir, date, 14, fourteen));  // the intact entry was put back
  EXPECT_FALSE(KeptAside());
}

}  // namespace
