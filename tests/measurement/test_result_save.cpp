// The Person row, X-B QC rows, the hand-off to printing and the LIS, and a whole result
// processing through the real library into a fresh data store.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "analyzer/sequences/shutdown_sequence.h"
#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "analyzer/sequences/startup_store.h"
#include "core/app_startup.h"
#include "core/ado_conn.h"
#include "core/zentil_binding.h"
#include "core/db_errors.h"
#include "core/value_format.h"
#include "measurement/kept_limits.h"
#include "measurement/result_save.h"
#include "measurement/run_result.h"
#include "platform/db/connection.h"
#include "platform/sys/clock.h"
#include "platform/sys/dynlib.h"
#include "normal_run.h"
#include "program_folder.h"
#include "tests/support/io_faults.h"
#include "tools/boardsim/blood_profile.h"

using namespace measurement;

namespace {

PersonRow SampleRow(const std::string& no) {
  PersonRow r;
  r.sampleNo = no;
  r.testDate = "2026-01-05";
  r.testTime = "08:00:00";
  r.bloodType = "Whole blood";
  r.referValue = "General";
  for (int i = 0; i < 20; ++i) r.values[i] = std::to_string(i) + ".0";
  r.values[0] = "*12.50 H";
  r.warning = "LF1 ";
  UnitColumnsOf(kUnits, r.units);
  r.refText = "4.00-10.00,";
  r.originalWbc = 12.5f;
  r.markers[0] = 15.625f;
  r.markers[1] = 93.75f;
  r.markers[2] = 2.0f;
  r.markers[3] = 30.0f;
  return r;
}

struct Notices {
  std::vector<std::string> texts;
  Notices() {
    SetHandOffNotice([this](const std::string& t) { texts.push_back(t); });
  }
  ~Notices() { SetHandOffNotice(nullptr); }
};

class ResultSaving : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecentDbErrors();
    UnitDecimals = {2, 1, 2, 0, 1, 1, 1, 0, 1, 1, 0, 1, 3, 1};
  }
  // A count of normal blood as sample `no`, processed and stored with the library named now.
  RunResult CountNormal(const std::string& no);
  // The stored WBC text of today's sample `no`.
  static std::string StoredWbc(const std::string& no) {
    return Scalar("select WBC from Person where SampleNo='" + no + "' and TestDate='2026-12-09'");
  }
  MeasurementFolder folder;
};

}  // namespace

TEST_F(ResultSaving, InsertThenUpdateKeepsPatientColumns) {
  CADOConn conn;
  PersonRow row = SampleRow("7");
  ASSERT_EQ(SavePersonRow(conn, row), SaveStatus::Inserted);
  EXPECT_EQ(Scalar("select WBC from Person where SampleNo='7'"), "*12.50 H");
  EXPECT_EQ(Scalar("select Age from Person where SampleNo='7'"), "0");
  EXPECT_EQ(Scalar("select ReferValue from Person where SampleNo='7'"), "General");
  EXPECT_EQ(Scalar("select PCTUnit from Person where SampleNo='7'"), "%");
  EXPECT_EQ(Scalar("select WMARKER3 from Person where SampleNo='7'"), "93.75");

  Exec("update Person set Name='Ann', ReferValue='Adult female' where SampleNo='7'");
  row.values[0] = "5.00";
  row.testTime = "09:30:00";
  row.warning = "";
  ASSERT_EQ(SavePersonRow(conn, row), SaveStatus::Updated);
  EXPECT_EQ(Scalar("select count(*) from Person"), "1");
  EXPECT_EQ(Scalar("select WBC from Person where SampleNo='7'"), "5.00");
  EXPECT_EQ(Scalar("select Name from Person where SampleNo='7'"), "Ann");
  EXPECT_EQ(Scalar("select ReferValue from Person where SampleNo='7'"), "Adult female");
  EXPECT_EQ(Scalar("select TestTime from Person where SampleNo='7'"), "09:30:00");

  row.sampleNo = "7'; drop table Person; --";
  EXPECT_EQ(SavePersonRow(conn, row), SaveStatus::Inserted);
  EXPECT_EQ(Scalar("select count(*) from Person"), "2");
}

// The day's counters count each stored result in the unit that stores its row (a retest as every
// count), so whatever ends the run the next start takes them as they stand, on any day.
TEST_F(ResultSaving, EachStoredResultIsCountedWithItsRowWhateverEndsTheRunAndWhicheverDayComesNext) {
  const auto count = [](const std::string& no, const std::string& day, const std::string& time) {
    CADOConn conn;
    PersonRow row = SampleRow(no);
    row.testDate = day;
    row.testTime = time;
    row.counted = true;
    const SaveStatus s = SavePersonRow(conn, row);
    conn.Disconnect();
    EXPECT_NE(s, SaveStatus::Failed) << no;
  };
  const auto kill = [] { ForgetThreadStoreConnection(); };
  struct Case {
    const char* name;
    std::function<void()> end;
    const char* startDay;
    int today, all;  // after the start
  } cases[] = {
      {"the operator shut down",
       [] {
         CADOConn c;
         analyzer::SaveShutdownVolumesAndTime(c, false);
         c.Disconnect();
       },
       "2026-03-05", 5, 48},
      {"ended by the system",
       [] {
         CADOConn c;
         analyzer::SaveOnTermination(c);
         c.Disconnect();
       },
       "2026-03-05", 5, 48},
      {"killed", kill, "2026-03-05", 5, 48},
      // As the statistics screen's Reset does it.
      {"the operator's reset",
       [] {
         CADOConn c;
         c.Execute("update Statistic set TotalTime=0,SampleCountToday=0,SampleCountAll=0");
         c.Disconnect();
       },
       "2026-03-05", 0, 0},
      {"killed, started a day later", kill, "2026-03-06", 0, 48},
      {"killed, started with the date moved back to a day counted before", kill, "2026-03-04", 0, 48},
      {"a count after midnight, then killed", [&] {
         count("1", "2026-03-06", "00:05:00");
         kill();
       }, "2026-03-06", 1,
       49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from Person");
    // Two results of the day and three of the day before, counted by an earlier run.
    Exec("insert into Person(SampleNo,TestDate,WBC) values('10','2026-03-05','6.1'),('11','2026-03-05','5.0'),"
         "('1','2026-03-04','4.0'),('2','2026-03-04','4.2'),('3','2026-03-04','4.4')");
    Exec("update Statistic set SampleCountToday=2, SampleCountAll=45, DateToday='2026-03-05'");
    {
      CADOConn start;
      analyzer::PrepareStatistic(start, "2026-03-05", 0, 0);
      start.Disconnect();
    }
    ASSERT_EQ(Scalar("select SampleCountToday || ',' || SampleCountAll from Statistic"), "2,45");
    // Samples 1 and 2, then sample 1 again.
    count("1", "2026-03-05", "08:00:00");
    count("2", "2026-03-05", "08:05:00");
    count("1", "2026-03-05", "08:10:00");
    c.end();
    {
      CADOConn start;
      analyzer::PrepareStatistic(start, c.startDay, 0, 0);
      start.Disconnect();
    }
    EXPECT_EQ(Scalar("select SampleCountToday || ',' || SampleCountAll || ',' || DateToday from Statistic"),
              std::to_string(c.today) + "," + std::to_string(c.all) + "," + c.startDay);
    // The next count on the start's day goes on from there.
    count("30", c.startDay, "12:00:00");
    EXPECT_EQ(Scalar("select SampleCountToday || ',' || SampleCountAll || ',' || DateToday from Statistic"),
              std::to_string(c.today + 1) + "," + std::to_string(c.all + 1) + "," + c.startDay);
  }
}

TEST_F(ResultSaving, FailedWriteIsReportedAndNothingIsHandedOn) {
  Exec("create trigger refuse before insert on Person begin select raise(abort, 'disk full'); end");
  Exec("update Statistic set SampleCountToday=2, SampleCountAll=45, DateToday='2026-01-05'");
  CADOConn conn;
  std::string error;
  PersonRow row = SampleRow("8");
  row.counted = true;
  EXPECT_EQ(SavePersonRow(conn, row, &error), SaveStatus::Failed);
  EXPECT_NE(error.find("disk full"), std::string::npos);
  EXPECT_FALSE(RecentDbErrors().empty());  // the operator saw the engine's text
  // A result not stored is not counted.
  EXPECT_EQ(Scalar("select SampleCountToday || ',' || SampleCountAll from Statistic"), "2,45");

  // Nothing goes to the LIS or the printer, and why is said once for both.
  RunResult r;
  r.save = SaveStatus::Failed;
  const HandOffPlan p = PlanHandOff(r, true, true, 1);
  EXPECT_FALSE(p.print);
  EXPECT_FALSE(p.send);
  EXPECT_EQ(p.notice, "The result could not be saved; it is not printed or sent");
}

TEST_F(ResultSaving, AResultIsHandedOnToWhatItsSwitchesAskedOnlyWhenStoredAndComputed) {
  // A result the library did not compute goes to neither, whether or not its row was written
  // (it is kept with "- - -" values to be computed later); a lost row is said first.
  const std::string notSaved = "The result could not be saved; it is not printed or sent";
  const std::string notComputed = "No result: the algorithm library could not be used";
  const struct {
    ZentilStatus status;
    SaveStatus save;
    bool printWanted, sendWanted;
    bool print, send;
    std::string notice;
  } cases[] = {
      {ZentilStatus::Computed, SaveStatus::Inserted, true, true, true, true, ""},
      {ZentilStatus::Computed, SaveStatus::Updated, true, false, true, false, ""},
      {ZentilStatus::Computed, SaveStatus::Inserted, false, true, false, true, ""},
      {ZentilStatus::Computed, SaveStatus::Inserted, false, false, false, false, ""},
      // Neither switch on: nothing to say of a result that goes nowhere anyway.
      {ZentilStatus::Computed, SaveStatus::Failed, false, false, false, false, ""},
      {ZentilStatus::Computed, SaveStatus::Failed, true, false, false, false, notSaved},
      {ZentilStatus::LibraryMissing, SaveStatus::Inserted, true, true, false, false, notComputed},
      {ZentilStatus::LibraryMissing, SaveStatus::Updated, false, true, false, false, notComputed},
      {ZentilStatus::LibraryMissing, SaveStatus::Failed, true, true, false, false, notSaved},
  };
  for (const auto& c : cases) {
    RunResult r;
    r.status = c.status;
    r.save = c.save;
    const HandOffPlan p = PlanHandOff(r, c.printWanted, c.sendWanted, 1);
    const std::string at = std::to_string(static_cast<int>(c.status)) + "/" + std::to_string(static_cast<int>(c.save)) +
                           "/" + std::to_string(c.printWanted) + std::to_string(c.sendWanted);
    EXPECT_EQ(p.print, c.print) << at;
    EXPECT_EQ(p.send, c.send) << at;
    EXPECT_EQ(p.notice, c.notice) << at;
  }
}

TEST_F(ResultSaving, XbQcFollowsSwitchesAndStopsAtSampleNum) {
  Exec("insert into XBQCSet (SampleNum, IsOn, Q1, Q2, Q10, Q15) values (2, 1, 1, 0, 1, 1)");
  CADOConn conn;
  XbQcState st = LoadXbQcState(conn);
  EXPECT_EQ(st.sampleNum, 2);
  EXPECT_TRUE(st.isOn);
  EXPECT_EQ(st.resultCount, 0);
  float values[20];
  for (int i = 0; i < 20; ++i) values[i] = 100.0f + i;
  std::string units[7];
  UnitColumnsOf(kUnits, units);
  EXPECT_EQ(AddXbQcRow(conn, st, values, true, "2026-01-05", "08:00:00", units), XbQcOutcome::Incomplete);
  EXPECT_EQ(AddXbQcRow(conn, st, values, false, "2026-01-05", "08:00:00", units), XbQcOutcome::Added);
  EXPECT_EQ(Scalar("select WBC from XBQCRunResult"), "100");
  EXPECT_EQ(Scalar("select LYMA from XBQCRunResult"), "-2");
  EXPECT_EQ(Scalar("select MCHC from XBQCRunResult"), "112");  // Q10 is MCHC: screen position 12
  EXPECT_EQ(Scalar("select HCT from XBQCRunResult"), "109");   // Q15 is HCT: screen position 9
  EXPECT_EQ(AddXbQcRow(conn, st, values, false, "2026-01-05", "08:01:00", units), XbQcOutcome::Added);
  EXPECT_EQ(AddXbQcRow(conn, st, values, false, "2026-01-05", "08:02:00", units), XbQcOutcome::Full);
  EXPECT_EQ(Scalar("select count(*) from XBQCRunResult"), "2");
}

TEST_F(ResultSaving, XbQcTrimDeletesTheOldestRow) {
  Exec("insert into XBQCSet (SampleNum, IsOn) values (20, 1)");
  // 1995 rows; the oldest by date and time is not the first inserted.
  std::string sql = "insert into XBQCRunResult (TestDate, TestTime, WBC) values ";
  for (int i = 0; i < 1995; ++i) {
    if (i) sql += ",";
    sql += i == 10 ? "('2025-12-31','23:59:59',-7)" : "('2026-01-0" + std::to_string(1 + i % 4) + "','10:00:00',1)";
  }
  Exec(sql);
  CADOConn conn;
  XbQcState st = LoadXbQcState(conn);
  EXPECT_EQ(st.resultCount, 1995);
  float values[20] = {};
  std::string units[7];
  for (int k = 0; k < 5; ++k) ASSERT_EQ(AddXbQcRow(conn, st, values, false, "2026-01-05", "08:00:00", units), XbQcOutcome::Added);
  EXPECT_EQ(Scalar("select count(*) from XBQCRunResult"), "2000");
  EXPECT_EQ(Scalar("select count(*) from XBQCRunResult where WBC=-7"), "1");
  ASSERT_EQ(AddXbQcRow(conn, st, values, false, "2026-01-05", "08:00:00", units), XbQcOutcome::Added);
  EXPECT_EQ(Scalar("select count(*) from XBQCRunResult"), "2000");
  EXPECT_EQ(Scalar("select count(*) from XBQCRunResult where WBC=-7"), "0");
}

TEST(AgeText, NumberAndUnitWord) {
  EXPECT_EQ(AgeWithUnit(3, "J", 0), "3 天");
  EXPECT_EQ(AgeWithUnit(40, "Y", 1), "40 years");
  EXPECT_EQ(AgeWithUnit(5, "М", 4), "5 місяців");
  EXPECT_EQ(AgeWithUnit(5, "?", 1), "5");
}

// ---- Whole result processing through the built library.

TEST_F(ResultSaving, ProcessRunResultStoresAFlaggedRow) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  SetZentilLibraryPath(BuiltZentilPath());
  Exec("insert into XBQCSet (SampleNum, IsOn, Q1) values (20, 1, 1)");
  uint16_t blank, sample;
  HistogramBuffers h;
  RunInputs in = NormalRun(folder.folder(), "12", &blank, &sample, &h);
  CADOConn conn;
  XbQcState xb = LoadXbQcState(conn);
  RunResult r = ProcessRunResult(conn, in, h, xb);
  SetZentilLibraryPath("");
  sys::Clock::UseReal();

  ASSERT_EQ(r.status, ZentilStatus::Computed);
  EXPECT_EQ(r.save, SaveStatus::Inserted);
  EXPECT_TRUE(r.Stored());
  EXPECT_EQ(r.testDate, "2026-12-09");
  EXPECT_EQ(r.testTime, "08:15:30");
  EXPECT_EQ(r.groupIndex, 0);
  EXPECT_NEAR(r.values.values[0], 7.0, 1.5);
  EXPECT_EQ(Scalar("select WBC from Person where SampleNo='12' and TestDate='2026-12-09'"), r.storedTexts[0]);
  EXPECT_EQ(Scalar("select ReferValue from Person where SampleNo='12'"), "General");
  EXPECT_EQ(Scalar("select RefText from Person where SampleNo='12'").substr(0, 11), "4.00-10.00,");
  // The mean of the two counts went to the raw data file under the sample's key.
  HistogramBuffers back;
  ASSERT_TRUE(ReadTestDataRecord(folder.folder(), "2026120912", &back));
  EXPECT_FLOAT_EQ(back.wbc[100], (in.counts[0].wbc[100] + in.counts[1].wbc[100]) * 0.5f);
  EXPECT_EQ(r.xb, XbQcOutcome::Added);
}

// The LIS's patient data for the sample (an order answer, query mode 2) is stored between the
// count's read of the row and the write of its result. The row keeps the group its marks and
// range text came from, beside the LIS's other patient columns.
TEST_F(ResultSaving, GroupStoredBetweenTheReadAndTheWriteNeverStandsBesideOtherMarks) {
  struct Case {
    const char* name;
    const char* before;  // the row before the count, or nullptr
    const char* lis;     // the LIS's statement, as its answer is stored
    const char* group;   // the row's group afterwards ("NULL": none)
  } cases[] = {
      {"row of group General", "insert into Person (SampleNo,TestDate,Name,ReferValue) values ('5','2026-12-09','Ann','General')",
       "update Person set Name='Bob',ReferValue='Adult female' where SampleNo='5' and TestDate='2026-12-09'", "General"},
      {"row without a group", "insert into Person (SampleNo,TestDate,Name) values ('5','2026-12-09','Ann')",
       "update Person set Name='Bob',ReferValue='Adult female' where SampleNo='5' and TestDate='2026-12-09'", "NULL"},
      {"no row yet", nullptr,
       "insert into Person (SampleNo,TestDate,TestTime,Name,ReferValue) values "
       "('5','2026-12-09','08:15:30','Bob','Adult female')",
       "General"},
  };
  // The female adults' WBC range differs from General's 4.00-10.00.
  Exec("delete from NormalLimits where Kind=2");
  Exec("insert into NormalLimits (Kind, WBCL, WBCH) values (2, 1, 2)");
  ASSERT_EQ(GroupIndexFromText("Adult female"), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from Person");
    if (c.before) Exec(c.before);
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    SetZentilLibraryPath(BuiltZentilPath());
    uint16_t blank, sample;
    HistogramBuffers h;
    RunInputs in = NormalRun(folder.folder(), "5", &blank, &sample, &h);
    CADOConn conn;
    XbQcState xb = LoadXbQcState(conn);
    RunResult r = PrepareRunResult(conn, in, h);
    Exec(c.lis);
    StoreRunResult(conn, in, h, xb, r);
    SetZentilLibraryPath("");
    sys::Clock::UseReal();
    ASSERT_TRUE(r.Stored());
    EXPECT_EQ(Scalar("select count(*) from Person"), "1");
    EXPECT_EQ(Scalar("select ifnull(ReferValue,'NULL') from Person"), c.group);
    EXPECT_EQ(Scalar("select Name from Person"), "Bob");
    EXPECT_EQ(Scalar("select RefText from Person").substr(0, 11), "4.00-10.00,");
    EXPECT_EQ(Scalar("select WBC from Person"), r.storedTexts[0]);
  }
}


// Another program holds the store while a counted sample's row is written. A try the store refuses
// and that is tried again is no refusal: nothing is reported (the caller tells the wait), and the
// row goes in once the other lets go. A refusal that ends the tries is reported, in the operator's
// words, and the row is told not saved.
TEST_F(ResultSaving, ARowTriedAgainForAStoreHeldByAnotherProgramIsNoRefusal) {
  const struct {
    const char* name;
    bool waits;  // the caller tries again (the holder lets go meanwhile), or gives up
  } cases[] = {{"tried again", true}, {"given up", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from Person");
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    SetZentilLibraryPath("");
    std::vector<std::string> told, reported;
    SetHandOffNotice([&told](const std::string& text) { told.push_back(text); });
    uint16_t blank, sample;
    HistogramBuffers h;
    RunInputs in = NormalRun(folder.folder(), "7", &blank, &sample, &h);
    CADOConn conn;
    XbQcState xb = LoadXbQcState(conn);
    RunResult r = PrepareRunResult(conn, in, h);
    db::Connection other;
    ASSERT_TRUE(other.Open(DatabasePath()));
    ASSERT_TRUE(other.Begin());
    int asked = 0;
    {
      const DbErrorDiversion collect([&reported](const std::string& text) { reported.push_back(text); });
      StoreRunResult(conn, in, h, xb, r, NoticeHandOff, [&] {
        ++asked;
        if (c.waits) other.Rollback();
        return c.waits;
      });
    }
    other.Close();
    SetHandOffNotice({});
    sys::Clock::UseReal();
    EXPECT_EQ(asked, 1);
    if (c.waits) {
      EXPECT_TRUE(r.Stored());
      EXPECT_TRUE(reported.empty()) << reported.front();
      EXPECT_TRUE(told.empty()) << told.front();
      EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='7'"), "1");
    } else {
      EXPECT_FALSE(r.Stored());
      EXPECT_EQ(reported, std::vector<std::string>{StoreUsedElsewhereText(false)});
      EXPECT_EQ(told, std::vector<std::string>{NotSavedText(in.language)});
      EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='7'"), "0");
    }
  }
}

// The save worker's store knows that another program holds the store as soon as the engine meets
// its lock, while the engine still waits, before any refusal; once the other lets go the row is
// stored and the mark is taken back.
TEST_F(ResultSaving, AStoreMadeForAnotherThreadKnowsAtOnceThatAnotherProgramHoldsTheStore) {
  Exec("delete from Person");
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  SetZentilLibraryPath("");
  uint16_t blank, sample;
  HistogramBuffers h;
  RunInputs in = NormalRun(folder.folder(), "7", &blank, &sample, &h);
  CADOConn conn;
  RunStore store(in, h, LoadXbQcState(conn), std::make_unique<RunResult>(PrepareRunResult(conn, in, h)));
  db::Connection other;
  ASSERT_TRUE(other.Open(DatabasePath()));
  ASSERT_TRUE(other.Begin());
  ClearRecentDbErrors();
  std::vector<std::string> reported;
  std::thread worker([&] {
    const DbErrorDiversion collect([&reported](const std::string& text) { reported.push_back(text); });
    CADOConn own;
    store.Run(own);
    own.Disconnect();
  });
  // Looked at before the mark: a refusal comes only after the engine's busy time-out, long after
  // the engine met the lock.
  bool marked = false, refusedBefore = true;
  for (int i = 0; i < 6000 && !marked; ++i) {
    refusedBefore = !RecentDbErrors().empty();
    marked = store.storeBusy.load();
    if (!marked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  other.Rollback();
  worker.join();
  other.Close();
  sys::Clock::UseReal();
  EXPECT_TRUE(marked);
  EXPECT_FALSE(refusedBefore) << "the store was known held only after the engine refused the row";
  EXPECT_FALSE(store.storeBusy.load());
  EXPECT_TRUE(store.result->Stored());
  EXPECT_TRUE(store.notices.empty());
  EXPECT_TRUE(reported.empty()) << reported.front();
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='7'"), "1");
}

// A result's store made to run on another thread (the test screen's save worker) keeps what the
// count gave it when it was made: the board's next run header and the screen's next histograms
// change what the inputs point at and what the screen holds before it runs. What it has to tell
// is kept for the screen, never given to the screen's notice from the thread it runs on. A
// count the library could not compute keeps its readings in its row.
TEST_F(ResultSaving, AStoreMadeForAnotherThreadKeepsTheCountAsItWasAndTellsNothingThere) {
  const struct {
    const char* name;
    bool rowWritable;
  } cases[] = {{"stored", true}, {"the row refused", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from Person");
    std::remove(folder.file("TD.dat").c_str());
    std::remove(folder.file("TDI.dat").c_str());
    if (!c.rowWritable) Exec("create trigger no_rows before insert on Person begin select raise(abort, 'no rows'); end");
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    SetZentilLibraryPath("");
    std::vector<std::string> told;
    SetHandOffNotice([&told](const std::string& text) { told.push_back(text); });
    uint16_t blank, sample;
    HistogramBuffers h;
    RunInputs in = NormalRun(folder.folder(), "7", &blank, &sample, &h);
    const uint16_t lastBlank = blank, lastSample = sample;
    CADOConn conn;
    auto made = std::make_unique<RunResult>(PrepareRunResult(conn, in, h));
    const HistogramBuffers final = h;
    RunStore store(in, h, LoadXbQcState(conn), std::move(made));
    // The next count: another run header, other histograms.
    blank = 1;
    sample = 2;
    for (float& v : h.wbc) v = 77.0f;
    std::thread worker([&store] {
      CADOConn own;
      store.Run(own);
      own.Disconnect();
    });
    worker.join();
    SetHandOffNotice({});
    sys::Clock::UseReal();
    if (!c.rowWritable) Exec("drop trigger no_rows");
    EXPECT_TRUE(told.empty());
    HistogramBuffers back;
    ASSERT_TRUE(ReadTestDataRecord(folder.folder(), "20261209 7", &back));
    for (size_t i : {0u, 57u, 255u}) EXPECT_FLOAT_EQ(back.wbc[i], final.wbc[i]) << i;
    if (!c.rowWritable) {
      EXPECT_FALSE(store.result->Stored());
      EXPECT_EQ(store.notices, std::vector<std::string>{NotSavedText(1)});
      continue;
    }
    ASSERT_TRUE(store.result->Stored());
    EXPECT_TRUE(store.notices.empty());
    const std::string kept = Scalar("select CountInputs from Person where SampleNo='7'");
    EXPECT_NE(kept.find("hgb=" + std::to_string(in.hgb[0].blank) + "/" + std::to_string(in.hgb[0].sample) + "," +
                        std::to_string(lastBlank) + "/" + std::to_string(lastSample) + " "),
              std::string::npos)
        << kept;
  }
}


namespace {

// A count's WBC, RBC and PLT bins, four lower-case hexadecimal digits each, as the kept text
// holds them.
std::string HexBins(const CountHistograms& c) {
  std::string s;
  char b[8];
  auto put = [&](uint16_t v) {
    std::snprintf(b, sizeof b, "%04x", v);
    s += b;
  };
  for (uint16_t v : c.wbc) put(v);
  for (uint16_t v : c.rbc) put(v);
  for (uint16_t v : c.plt) put(v);
  return s;
}

RunResult ResultSaving::CountNormal(const std::string& no) {
  uint16_t blank, sample;
  HistogramBuffers h;
  RunInputs in = NormalRun(folder.folder(), no, &blank, &sample, &h);
  CADOConn conn;
  XbQcState xb = LoadXbQcState(conn);
  return ProcessRunResult(conn, in, h, xb);
}

// `from` written over `to` in place, as a copy onto it does: the same file (its inode kept),
// truncated and written again.
void WriteOver(const std::string& from, const std::string& to) {
  const auto inode = [](const std::string& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_ino;
  };
  const ino_t before = inode(to);
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  out.close();
  EXPECT_EQ(inode(to), before) << to;
}

}  // namespace

TEST_F(ResultSaving, MissingLibraryKeepsTheCountToComputeLater) {
  // The library is absent: the count keeps its raw record and a row in which no value is a
  // number, with the count's other inputs beside it; nothing goes to X-B QC, printing or the LIS.
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  SetZentilLibraryPath(folder.file("libZentil.so"));
  std::vector<std::string> messages;
  SetZentilMessageHook([&](const std::string& m) { messages.push_back(m); });
  Notices n;
  Exec("insert into XBQCSet (SampleNum, IsOn, Q1) values (20, 1, 1)");
  // Equal normal limits: every element of the range text is one blank.
  std::string limits;
  for (const char* c : {"WBC", "LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP", "RBC", "HGB", "MCHC", "MCH", "MCV",
                        "RDWCV", "RDWSD", "HCT", "PLT", "MPV", "PDW", "PCT", "PLCR"})
    limits += std::string(limits.empty() ? "" : ",") + c + "L=0," + c + "H=0";
  Exec("update NormalLimits set " + limits + " where Kind=0");
  // An earlier row of the sample today, with patient columns the count keeps.
  Exec("insert into Person (SampleNo, TestDate, Name, Age, ReferValue, WBC, OriginalWbc, WMARKER2) "
       "values ('12', '2026-12-09', 'Ann', 40, 'General', '6.10', 6.1, 20)");
  uint16_t blank, sample;
  HistogramBuffers h;
  RunInputs in = NormalRun(folder.folder(), "12", &blank, &sample, &h);
  in.count.wbcTimeTenths = 60;
  in.count.calibration[8] = 1.25f;   // HGB
  in.count.calibration[15] = 0.5f;   // PLT
  in.count.calibration[3] = 7.0f;    // not one the library takes
  CADOConn conn;
  XbQcState xb = LoadXbQcState(conn);
  RunResult r = ProcessRunResult(conn, in, h, xb);
  const HandOffPlan o = PlanHandOff(r, true, true, 1);
  SetZentilLibraryPath("");
  SetZentilMessageHook(nullptr);
  sys::Clock::UseReal();

  EXPECT_EQ(r.status, ZentilStatus::LibraryMissing);
  EXPECT_EQ(messages, std::vector<std::string>{"Load Zentil.dll failed!"});
  EXPECT_EQ(r.testData, TestDataWrite::Written);
  EXPECT_EQ(r.save, SaveStatus::Updated);
  EXPECT_EQ(r.xb, XbQcOutcome::Incomplete);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r.shownTexts[i], "- - -") << i;
  EXPECT_FALSE(o.print || o.send);
  EXPECT_EQ(o.notice, "No result: the algorithm library could not be used");
  // The save itself says nothing more: the hand-off's word is the only one.
  EXPECT_TRUE(n.texts.empty());
  EXPECT_EQ(Scalar("select count(*) from XBQCRunResult"), "0");

  // The raw record holds the mean of the two counts.
  HistogramBuffers back;
  ASSERT_TRUE(ReadTestDataRecord(folder.folder(), "2026120912", &back));
  for (size_t i : {0u, 57u, 255u}) {
    EXPECT_FLOAT_EQ(back.wbc[i], (in.counts[0].wbc[i] + in.counts[1].wbc[i]) * 0.5f) << i;
    EXPECT_FLOAT_EQ(back.rbc[i], (in.counts[0].rbc[i] + in.counts[1].rbc[i]) * 0.5f) << i;
  }
  for (size_t i : {0u, 40u, 127u})
    EXPECT_FLOAT_EQ(back.plt[i], (in.counts[0].plt[i] + in.counts[1].plt[i]) * 0.5f) << i;

  // Every column of the row.
  std::map<std::string, std::string> texts = {
      {"SampleNo", "12"}, {"TestDate", "2026-12-09"}, {"TestTime", "08:15:30"}, {"Name", "Ann"},
      {"Sex", "<null>"}, {"Age", "40"}, {"AgeUnit", "<null>"}, {"BloodType", "Whole blood"},
      {"ReferValue", "General"}, {"MedicalNo", "<null>"}, {"BedNo", "<null>"}, {"Dept", "<null>"},
      {"Sender", "<null>"}, {"Scrutator", "<null>"}, {"Checker", "<null>"}, {"Warning", ""},
      {"WBCUnit", "10^9/L"}, {"RBCUnit", "10^12/L"}, {"HGBUnit", "g/L"}, {"MCHCUnit", "g/L"},
      {"HCTUnit", "%"}, {"PLTUnit", "10^9/L"}, {"PCTUnit", "%"}, {"Abnormal", "0"},
      // Each count's HGB readings; X-B QC on with places left in the run: this count has one.
      {"CountInputs", "time=08:15:30 mode=0 wbct=60 hgb=" + std::to_string(in.hgb[0].blank) + "/" +
                          std::to_string(in.hgb[0].sample) + "," + std::to_string(blank) + "/" + std::to_string(sample) +
                          " f=1,1.25,1,1,0.5,1 stars=000 xb=1 c1=" + HexBins(in.counts[0]) + " c2=" + HexBins(in.counts[1])}};
  std::string refText;
  for (const char* c : {"WBC", "LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP", "RBC", "HGB", "MCHC", "MCH", "MCV",
                        "RDWCV", "RDWSD", "HCT", "PLT", "MPV", "PDW", "PCT", "PLCR"}) {
    texts[c] = "- - -";
    refText += " ,";
  }
  texts["RefText"] = refText;
  // No WBC and no lines were computed: the numbers read as none.
  const std::map<std::string, double> numbers = {
      {"OriginalWbc", 0.0}, {"WMARKER2", 0.0}, {"WMARKER3", 0.0}, {"PMARKER1", 0.0}, {"PMARKER2", 0.0}};
  std::stringstream names(Scalar("select group_concat(name, ',') from pragma_table_info('Person')"));
  std::string column;
  size_t seen = 0;
  while (std::getline(names, column, ',')) {
    ++seen;
    const std::string stored = support::QueryText("select " + column + " from Person where SampleNo='12'", "<null>");
    if (numbers.count(column)) {
      EXPECT_EQ(std::atof(stored.c_str()), numbers.at(column)) << column << " " << stored;
    } else if (texts.count(column)) {
      EXPECT_EQ(stored, texts[column]) << column;
    } else {
      ADD_FAILURE() << "no expectation for column " << column << " (stored " << stored << ")";
    }
  }
  EXPECT_EQ(seen, texts.size() + numbers.size());
  EXPECT_EQ(Scalar("select count(*) from Person"), "1");
}

TEST_F(ResultSaving, AStoredRowAlwaysHasItsRawRecord) {
  // Every durable operation of a result's saving fails in turn (the raw data files, the data
  // store and its journal): whatever fails, a Person row that exists has its histograms in
  // TD.dat, and a row counts as stored exactly when it is there. The same holds for a count the
  // library could not compute, which is kept in the same order.
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  for (const std::string& library : {BuiltZentilPath(), folder.file("absent/libZentil.so")}) {
    SetZentilLibraryPath(library);
    const std::string dir = folder.folder();
    auto reset = [&] {
      Exec("delete from Person");
      std::filesystem::remove(folder.file("TD.dat"));
      std::filesystem::remove(folder.file("TDI.dat"));
    };
    float expectedWbc100 = 0.0f;
    bool stored = false;
    auto action = [&](std::string* error) {
      uint16_t blank, sample;
      HistogramBuffers h;
      RunInputs in = NormalRun(dir, "12", &blank, &sample, &h);
      expectedWbc100 = (in.counts[0].wbc[100] + in.counts[1].wbc[100]) * 0.5f;
      CADOConn conn;
      XbQcState xb = LoadXbQcState(conn);
      const RunResult r = ProcessRunResult(conn, in, h, xb);
      *error = r.saveError;
      stored = r.Stored();
      return stored;
    };
    auto check = [&](const std::string& where, bool ok, const std::string&) {
      const bool rowThere = Scalar("select count(*) from Person where SampleNo='12' and TestDate='2026-12-09'") == "1";
      EXPECT_EQ(rowThere, ok) << where;
      if (!rowThere) return;
      HistogramBuffers back;
      ASSERT_TRUE(ReadTestDataRecord(dir, "2026120912", &back)) << where;
      EXPECT_FLOAT_EQ(back.wbc[100], expectedWbc100) << where;
    };
    support::EachStepFailing(reset, action, check);
  }
  SetZentilLibraryPath("");
  sys::Clock::UseReal();
}

// The algorithm library overwritten in place between two counts, as a copy onto it does (the same
// file, truncated and written again; `cp -p` also puts its time back, and a build of the same size
// then looks unchanged to a look at the file): the count after it runs on the library now on
// disk, and its row is stored with that library's values.
TEST_F(ResultSaving, ALibraryOverwrittenInPlaceBetweenTwoCountsGivesTheValuesOfTheOneOnDisk) {
  namespace fs = std::filesystem;
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  // What the built library makes of this count, loaded from its own file.
  SetZentilLibraryPath(BuiltZentilPath());
  const RunResult reference = CountNormal("1");
  ASSERT_EQ(reference.status, ZentilStatus::Computed);
  const std::string builtWbc = reference.storedTexts[0];
  ASSERT_NE(builtWbc, "5.50");
  ASSERT_NE(builtWbc, "8.25");

  // `from` written over `to` in place; with `keepTime` the time `to` had is put back.
  auto copyOnto = [](const std::string& from, const std::string& to, bool keepTime) {
    const fs::file_time_type time = fs::last_write_time(to);
    WriteOver(from, to);
    if (keepTime) fs::last_write_time(to, time);
  };
  // The library loaded for the first count is kept loaded for the next while its file stays as it
  // was: settled at once here, with the file system's clock ticks apart, so that the kept one is
  // what the write over the file must make false.
  sys::SetPrivateCopySettleTime(std::chrono::milliseconds(0));
  const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  const std::string a = STAND_IN_A, b = STAND_IN_B;
  const struct {
    const char* what;
    std::string before, after;
    bool sameSize;  // the file before is made as long as the one after
    bool keepTime;
    std::string wbcBefore, wbcAfter;  // the stored WBC of the counts before and after
  } cases[] = {
      {"another build copied onto the built one (a new time)", BuiltZentilPath(), b, false, false, builtWbc, "8.25"},
      {"a build of the same size copied with its time kept", a, b, true, true, "5.50", "8.25"},
      {"the built library copied onto a stand-in (a new time)", a, BuiltZentilPath(), false, false, "5.50", builtWbc},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string library = folder.file("libZentilInPlace" + std::to_string(n) + ".so");
    fs::copy_file(c.before, library);
    if (c.sameSize) fs::resize_file(library, fs::file_size(c.after));
    tick();
    SetZentilLibraryPath(library);
    const std::string first = std::to_string(10 + 2 * n), second = std::to_string(11 + 2 * n);
    ++n;
    const RunResult r1 = CountNormal(first);
    ASSERT_EQ(r1.status, ZentilStatus::Computed);
    EXPECT_TRUE(r1.Stored());
    EXPECT_EQ(StoredWbc(first), c.wbcBefore);

    tick();
    copyOnto(c.after, library, c.keepTime);
    if (c.sameSize) { ASSERT_EQ(fs::file_size(library), fs::file_size(c.after)); }

    const RunResult r2 = CountNormal(second);
    ASSERT_EQ(r2.status, ZentilStatus::Computed);
    EXPECT_TRUE(r2.Stored());
    EXPECT_EQ(r2.storedTexts[0], c.wbcAfter);
    EXPECT_EQ(StoredWbc(second), c.wbcAfter);
  }
  sys::SetPrivateCopySettleTime(std::chrono::seconds(30));
  SetZentilLibraryPath("");
  sys::Clock::UseReal();
}

// The algorithm library overwritten in place in the middle of a count, after the count loaded it
// (a count loads it while its last histograms are still on the line, or else at its first call):
// the count runs whole on the library it loaded and stores that library's values; the next count
// takes the library now on disk. A mapping of the file itself would have seen the new bytes at the
// old places (a crash, or the other library's values).
TEST_F(ResultSaving, ALibraryOverwrittenInPlaceDuringACountAfterItsLoadLeavesTheCountTheLibraryItLoaded) {
  namespace fs = std::filesystem;
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  SetZentilLibraryPath(BuiltZentilPath());
  const RunResult reference = CountNormal("1");
  ASSERT_EQ(reference.status, ZentilStatus::Computed);
  const std::string builtWbc = reference.storedTexts[0];
  ASSERT_NE(builtWbc, "5.50");
  ASSERT_NE(builtWbc, "8.25");

  const std::string a = STAND_IN_A, b = STAND_IN_B;
  const struct {
    const char* what;
    std::string before, after;
    bool sameSizeAndTime;  // the file before is made as long as the one after, whose copy keeps its time
    bool loadedAhead;      // loaded ahead of the count's use, else by the use's first call
    std::string wbcDuring, wbcAfter;
  } cases[] = {
      {"another build copied onto the built one loaded ahead", BuiltZentilPath(), b, false, true, builtWbc, "8.25"},
      {"a stand-in copied onto the built one loaded by the first call", BuiltZentilPath(), a, false, false, builtWbc,
       "5.50"},
      {"a build of the same size copied with its time kept, loaded ahead", a, b, true, true, "5.50", "8.25"},
      {"a smaller build copied onto a stand-in loaded by the first call", b, a, false, false, "8.25", "5.50"},
      {"the built library copied onto a stand-in loaded ahead", a, BuiltZentilPath(), false, true, "5.50", builtWbc},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string library = folder.file("libZentilDuring" + std::to_string(n) + ".so");
    fs::copy_file(c.before, library);
    if (c.sameSizeAndTime) fs::resize_file(library, fs::file_size(c.after));
    SetZentilLibraryPath(library);
    const std::string during = std::to_string(30 + 2 * n), after = std::to_string(31 + 2 * n);
    ++n;
    RunResult r1;
    {
      ZentilPreload ahead;
      if (c.loadedAhead) ahead.Load(library);
      const ZentilUse use(library, ahead);
      if (!c.loadedAhead) { ASSERT_EQ(CallZentilEntry(library, "AlgorithmMain", [](void*) {}), ZentilCallStatus::Computed); }
      const fs::file_time_type time = fs::last_write_time(library);
      WriteOver(c.after, library);
      if (c.sameSizeAndTime) fs::last_write_time(library, time);
      r1 = CountNormal(during);
    }
    ASSERT_EQ(r1.status, ZentilStatus::Computed);
    EXPECT_TRUE(r1.Stored());
    EXPECT_EQ(StoredWbc(during), c.wbcDuring);

    const RunResult r2 = CountNormal(after);
    ASSERT_EQ(r2.status, ZentilStatus::Computed);
    EXPECT_TRUE(r2.Stored());
    EXPECT_EQ(StoredWbc(after), c.wbcAfter);
  }
  SetZentilLibraryPath("");
  sys::Clock::UseReal();
}

// The algorithm library written over in place in two pieces (a copy that pauses for 15 s), with a
// count in the pause and one just after the last piece: neither runs what the file holds then.
// Each stores the values of the library as it last settled, loaded by the count before, or, where
// none was loaded, is refused and told ("Load Zentil.dll failed!", and no result handed on). Once
// the file's change lies the settle time (30 s) away, the next count stores the new library's.
TEST_F(ResultSaving, ACountNeverRunsALibraryBeingWrittenInPlace) {
  namespace fs = std::filesystem;
  // The new library (WBC 5.50) is the shorter: its headers, written first, name parts that lie
  // within the file, so the file looks whole between the two pieces.
  const size_t next = fs::file_size(STAND_IN_A);
  ASSERT_LT(next, fs::file_size(STAND_IN_B));
  std::vector<std::string> messages;
  SetZentilMessageHook([&](const std::string& m) { messages.push_back(m); });
  // What a count stored as `no` gives: its stored WBC, or how it was refused and told.
  const auto count = [&](const std::string& no) -> std::string {
    messages.clear();
    const RunResult r = CountNormal(no);
    const std::string wbc = Scalar("select WBC from Person where SampleNo='" + no + "'");
    if (r.status == ZentilStatus::Computed && r.Stored() && messages.empty()) return wbc;
    const HandOffPlan plan = PlanHandOff(r, true, true, 1);
    std::string told = wbc + " |";
    for (const std::string& m : messages) told += " " + m;
    return told + " | " + plan.notice;
  };
  const std::string refused = "- - - | Load Zentil.dll failed! | No result: the algorithm library could not be used";
  int n = 0;
  for (const bool countedBefore : {true, false}) {
    SCOPED_TRACE(countedBefore ? "the old library counted before" : "no count before");
    const std::string library = folder.file("libZentilWritten" + std::to_string(n++) + ".so");
    fs::copy_file(STAND_IN_B, library);
    SetZentilLibraryPath(library);
    const std::string during = countedBefore ? "8.25" : refused;
    const std::string base = std::to_string(50 + 10 * n);
    if (countedBefore) {
      support::ClockFromChange(library, 86400);
      EXPECT_EQ(count(base + "1"), "8.25");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a later tick of the file system's clock
    support::WritePieceInPlace(STAND_IN_A, library, 0, next / 2);
    support::ClockFromChange(library, 15);
    EXPECT_EQ(count(base + "2"), during) << "in the pause";
    support::WritePieceInPlace(STAND_IN_A, library, next / 2, next);
    support::ClockFromChange(library, 0);
    EXPECT_EQ(count(base + "3"), during) << "just after the last piece";
    support::ClockFromChange(library, 31);
    EXPECT_EQ(count(base + "4"), "5.50") << "settled";
    EXPECT_EQ(count(base + "5"), "5.50");
  }
  SetZentilMessageHook(nullptr);
  SetZentilLibraryPath("");
  sys::Clock::UseReal();
}

// A read of the limits that failed (here the table is not there for a moment) marks nothing: the
// count is stored and the operator is told that its values are not flagged. What failed is not
// kept: the next count reads the limits again and marks its WBC against them.
TEST_F(ResultSaving, LimitsThatCouldNotBeReadAreToldAndReadAgainByTheNextCount) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  SetZentilLibraryPath(BuiltZentilPath());
  // Every WBC the normal blood gives (about 7) is below this range: "L".
  Exec("update NormalLimits set WBCL=100, WBCH=200 where Kind=0");
  ForgetKeptLimits();
  Notices notices;
  auto count = [&](const std::string& no) {
    uint16_t blank, sample;
    HistogramBuffers h;
    RunInputs in = NormalRun(folder.folder(), no, &blank, &sample, &h);
    in.language = 1;
    CADOConn conn;
    XbQcState xb = LoadXbQcState(conn);
    return ProcessRunResult(conn, in, h, xb);
  };
  const std::string told = "The normal and panic limits could not be read; the values are not flagged";

  Exec("alter table NormalLimits rename to NormalLimitsAside");
  const RunResult unread = count("1");
  Exec("alter table NormalLimitsAside rename to NormalLimits");
  ASSERT_EQ(unread.status, ZentilStatus::Computed);
  EXPECT_TRUE(unread.Stored());
  EXPECT_TRUE(unread.normal.unread);
  EXPECT_EQ(unread.markTexts[0], "");
  EXPECT_EQ(std::count(notices.texts.begin(), notices.texts.end(), told), 1);

  const RunResult read = count("2");
  ASSERT_EQ(read.status, ZentilStatus::Computed);
  EXPECT_TRUE(read.Stored());
  EXPECT_FALSE(read.normal.unread);
  EXPECT_EQ(read.markTexts[0], "L");
  const std::string wbc = Scalar("select WBC from Person where SampleNo='2' and TestDate='2026-12-09'");
  EXPECT_EQ(wbc.substr(wbc.size() - 2), " L");
  EXPECT_EQ(std::count(notices.texts.begin(), notices.texts.end(), told), 1);
  SetZentilLibraryPath("");
  sys::Clock::UseReal();
}

TEST_F(ResultSaving, RawRecordThatCannotBeWrittenStoresNoRow) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  SetZentilLibraryPath(BuiltZentilPath());
  Notices n;
  struct Case {
    const char* name;
    const char* file;
    sys::IoOp op;
  };
  const Case cases[] = {{"data write", "TD.dat", sys::IoOp::Write},
                        {"data flush", "TD.dat", sys::IoOp::Sync},
                        {"index write", "TDI.dat", sys::IoOp::Write},
                        {"index flush", "TDI.dat", sys::IoOp::Sync}};
  for (const Case& c : cases) {
    Exec("delete from Person");
    std::filesystem::remove(folder.file("TD.dat"));
    std::filesystem::remove(folder.file("TDI.dat"));
    n.texts.clear();
    uint16_t blank, sample;
    HistogramBuffers h;
    RunInputs in = NormalRun(folder.folder(), "12", &blank, &sample, &h);
    CADOConn conn;
    XbQcState xb = LoadXbQcState(conn);
    RunResult r;
    {
      support::IoFaults faults;
      faults.Add({c.op, c.file, 1, support::IoFaults::Error(ENOSPC), -1});
      r = ProcessRunResult(conn, in, h, xb);
    }
    EXPECT_EQ(r.save, SaveStatus::Failed) << c.name;
    EXPECT_FALSE(r.Stored()) << c.name;
    // The error names the file that failed.
    EXPECT_EQ(r.saveError.rfind(std::string(c.file) + ": ", 0), 0u) << c.name << ": " << r.saveError;
    EXPECT_EQ(Scalar("select count(*) from Person"), "0") << c.name;
    EXPECT_EQ(r.xb, XbQcOutcome::Failed) << c.name;
    EXPECT_EQ(n.texts, std::vector<std::string>{"The result could not be saved; it is not printed or sent"}) << c.name;
  }
  SetZentilLibraryPath("");
  sys::Clock::UseReal();
}

// Two programs of two folders, the raw files of the second (B) links to those of the first (A),
// made while neither file was there (before the first count, or before a delete of every result
// makes them anew): both start, neither meets a lock. The raw files are held by the program that
// made them, and a count of the other writes nothing into them: its result is not saved, it is
// told that another program uses the file, and the record already there stays byte for byte.
TEST_F(ResultSaving, ACountIntoRawFilesAnotherProgramHoldsWritesNothing) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  SetZentilLibraryPath(BuiltZentilPath());
  Notices n;
  const std::string a = folder.folder() + "a/", b = folder.folder() + "b/";
  struct Program {
    std::string dir;
    StoreFileLocks locks;
  };
  // The count of sample 12 by a program, its histograms its own.
  const auto count = [&](Program& p, int add) {
    SetHeldStoreFileLocks(&p.locks, p.dir);
    uint16_t blank, sample;
    HistogramBuffers h;
    RunInputs in = NormalRun(p.dir, "12", &blank, &sample, &h);
    for (auto& c : in.counts)
      for (auto& bin : c.wbc) bin += add;
    CADOConn conn;
    XbQcState xb = LoadXbQcState(conn);
    RunResult r = ProcessRunResult(conn, in, h, xb);
    SetHeldStoreFileLocks(nullptr, std::string());
    return r;
  };
  for (const bool deleteAllFirst : {false, true}) {
    for (const bool aFirst : {true, false}) {
      SCOPED_TRACE(std::string(deleteAllFirst ? "linked before a delete-all's new files" : "linked before the first count") +
                   (aFirst ? ", A counts first" : ", B counts first"));
      Exec("delete from Person");
      Exec("delete from RetestEarlier");
      std::filesystem::remove_all(a);
      std::filesystem::remove_all(b);
      std::filesystem::create_directories(a);
      std::filesystem::create_directories(b);
      for (const char* name : {"TDI.dat", "TD.dat"}) std::filesystem::create_symlink(a + name, b + name);
      Program pa{a, {}}, pb{b, {}};
      ASSERT_EQ(pa.locks.Take(a, nullptr), StoreLock::kTaken);
      ASSERT_EQ(pb.locks.Take(b, nullptr), StoreLock::kTaken);
      if (deleteAllFirst) {
        SetHeldStoreFileLocks(&pa.locks, a);
        ASSERT_TRUE(analyzer::ClearRawRecords(a));
        SetHeldStoreFileLocks(nullptr, std::string());
      }
      // The files are A's when its delete made them, else the first counter's.
      Program& first = aFirst ? pa : pb;
      Program& second = aFirst ? pb : pa;
      Program& holder = deleteAllFirst ? pa : first;
      Program& refused = &holder == &pa ? pb : pa;
      n.texts.clear();
      const RunResult r1 = count(first, aFirst ? 0 : 7);
      const std::string index = FileBytes(a + "TDI.dat"), data = FileBytes(a + "TD.dat");
      const std::string rows = Scalar("select group_concat(SampleNo || ' ' || WBC) from Person");
      const RunResult r2 = count(second, aFirst ? 7 : 0);
      const RunResult& told = &refused == &first ? r1 : r2;
      const RunResult& saved = &refused == &first ? r2 : r1;
      EXPECT_EQ(saved.save, SaveStatus::Inserted);
      EXPECT_EQ(told.save, SaveStatus::Failed);
      EXPECT_EQ(told.testData, analyzer::RawWrite::InUse);
      const std::string heldFile = refused.dir + "TDI.dat";
      EXPECT_EQ(n.texts, (std::vector<std::string>{NotSavedText(1), RawFileInUseText(1, heldFile)}));
      EXPECT_EQ(RawFileInUseText(1, heldFile),
                "Not written: another copy of the program (of another folder, user or session) uses the raw data "
                "file " + heldFile);
      if (&refused == &second) {
        // The holder's record and row stay as its count left them.
        EXPECT_EQ(FileBytes(a + "TDI.dat"), index);
        EXPECT_EQ(FileBytes(a + "TD.dat"), data);
        EXPECT_EQ(Scalar("select group_concat(SampleNo || ' ' || WBC) from Person"), rows);
      } else {
        // The refused count came first, onto the files A's delete made: nothing of it is there.
        EXPECT_EQ(index.size(), 0u);
        EXPECT_EQ(data.size(), 0u);
        EXPECT_EQ(rows, "");
        EXPECT_EQ(FileBytes(a + "TDI.dat").size(), 32u);
        EXPECT_EQ(FileBytes(a + "TD.dat").size(), 2560u);
      }
      EXPECT_EQ(Scalar("select count(*) from Person"), "1");
      EXPECT_EQ(Scalar("select count(*) from RetestEarlier"), "0");
      // Each file is a plain file of A's folder, the links of B's lead to it.
      for (const char* name : {"TDI.dat", "TD.dat"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(a + name)));
        EXPECT_TRUE(std::filesystem::is_symlink(b + name));
      }
    }
  }
  SetZentilLibraryPath("");
  sys::Clock::UseReal();
}

// A retest of a stored sample replaces its raw record in place before its row is written. When
// the row then cannot be written (the engine refuses it, or the store was left as it is at the
// start), the earlier result keeps its row, and with it the histograms it was counted with: the
// record is put back, so the row is never shown, printed or sent with another count's histograms.
TEST_F(ResultSaving, ARetestWhoseRowIsNotWrittenLeavesTheEarlierResultItsHistograms) {
  struct Case {
    const char* name;
    std::function<void()> refuse, allow;
  };
  const Case cases[] = {
      {"the engine refuses the row",
       [] { Exec("create trigger no_update before update on Person begin select raise(abort, 'no update'); end"); },
       [] { Exec("drop trigger no_update"); }},
      {"the store is left as it is", [] { LeaveStoreAsItIs("left as it is"); }, [] { LeaveStoreAsItIs(""); }},
  };
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  SetZentilLibraryPath(BuiltZentilPath());
  Notices n;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from Person");
    std::filesystem::remove(folder.file("TD.dat"));
    std::filesystem::remove(folder.file("TDI.dat"));
    uint16_t blank, sample;
    HistogramBuffers h;
    RunInputs in = NormalRun(folder.folder(), "12", &blank, &sample, &h);
    const float earlierWbc100 = (in.counts[0].wbc[100] + in.counts[1].wbc[100]) * 0.5f;
    {
      CADOConn conn;
      XbQcState xb = LoadXbQcState(conn);
      ASSERT_TRUE(ProcessRunResult(conn, in, h, xb).Stored());
      conn.Disconnect();
    }
    const std::string earlierRow = Scalar("select WBC || ' ' || TestTime from Person where SampleNo='12'");
    // The retest: another blood (twice the cells in every WBC channel), a minute later.
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 16, 30, 0, 3});
    HistogramBuffers h2;
    RunInputs again = NormalRun(folder.folder(), "12", &blank, &sample, &h2);
    for (CountHistograms& count : again.counts)
      for (uint16_t& v : count.wbc) v = static_cast<uint16_t>(v * 2);
    for (float& v : h2.wbc) v *= 2.0f;
    c.refuse();
    RunResult r;
    {
      CADOConn conn;
      XbQcState xb = LoadXbQcState(conn);
      r = ProcessRunResult(conn, again, h2, xb);
      conn.Disconnect();
    }
    c.allow();
    EXPECT_FALSE(r.Stored());
    EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='12'"), "1");
    EXPECT_EQ(Scalar("select WBC || ' ' || TestTime from Person where SampleNo='12'"), earlierRow);
    HistogramBuffers back;
    ASSERT_TRUE(ReadTestDataRecord(folder.folder(), "2026120912", &back));
    EXPECT_FLOAT_EQ(back.wbc[100], earlierWbc100);
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  }
  SetZentilLibraryPath("");
  sys::Clock::UseReal();
}
