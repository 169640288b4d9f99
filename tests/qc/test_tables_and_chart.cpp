// The QC tables as the screens use them, on a fresh data store: settings rows, run storage with
// the trim and the X-R copy, deletes that name their file, the chart's statistics and screens
// over more runs than one screen holds, and stored runs read in the units of the moment by every
// chart, list and print-out, whatever unit they were stored in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/value_format.h"
#include "printing/thermal_printer.h"
#include "qc/lj_chart_data.h"
#include "qc/lj_qc_graph.h"
#include "qc/lj_qc_list.h"
#include "qc/lj_run_result.h"
#include "qc/lj_tables.h"
#include "qc/qc_names.h"
#include "qc/westgard.h"
#include "qc/xb_qc_graph.h"
#include "qc/xb_qc_list.h"
#include "qc/xr_qc_graph.h"
#include "qc/xr_qc_list.h"
#include "qc_screen_fixture.h"
#include "recording_output.h"
#include "tests/support/program_folder.h"

namespace {

class QcTables : public ::testing::Test {
 protected:
  support::ScratchProgramFolder folder_{"quorvex_qc_tables"};
  CADOConn conn_;

  static std::string Q(const std::string& sql) { return support::QueryText(sql); }
  void AddRun(int file, const std::string& date, const std::string& time, float wbc, float rbc = -2.0f) {
    qc::LjRun r;
    r.date = date;
    r.time = time;
    r.values.fill(-2.0f);
    r.values[0] = wbc;
    r.values[7] = rbc;
    r.units = {"10^9/L", "10^12/L", "g/L", "g/L", "%", "10^9/L", "%"};
    support::ExecSql(qc::RunInsertSql("LJQCRunResult", file, r));
  }
};

TEST_F(QcTables, SettingsRowRoundTripsByPosition) {
  qc::LjFileSettings s;
  s.fileNo = 3;
  s.batchNo = "L2";
  s.expDate = "2030-01-31";
  s.targets[0] = 7.5f;   // WBC
  s.limits[0] = 0.25f;
  s.targets[14] = 40.0f;  // HCT, store position 14
  s.limits[14] = 1.5f;
  s.rules = {1, 0, 1, 0};
  s.chosen[11] = 0;  // MCV
  ASSERT_EQ(conn_.Execute(qc::LjSettingsInsertSql(s)), 1);
  EXPECT_EQ(Q("select HCTRV || '/' || HCTLV || '/' || Q12 || '/' || Q15 || '/' || Out3SD || '/' || \"5SideSDTo2SD\" "
              "from LJQCSet where QcFileNo=3"),
            "40.0/1.5/0/1/1/1");
  qc::LjFileSettings r;
  ASSERT_TRUE(qc::ReadLjFileSettings(conn_, 3, &r));
  EXPECT_EQ(r.batchNo, "L2");
  EXPECT_FLOAT_EQ(r.targets[14], 40.0f);
  EXPECT_EQ(r.chosen[11], 0);
  EXPECT_EQ(r.rules, (std::array<int, 4>{1, 0, 1, 0}));
  EXPECT_FALSE(qc::ReadLjFileSettings(conn_, 4, &r));
  EXPECT_EQ(r.chosen[0], 1);  // a file without a row has every parameter chosen

  std::array<int, 4> rules{0, 1, 0, 1};
  ASSERT_EQ(conn_.Execute(qc::LjRulesUpdateSql(3, rules)), 1);
  std::array<int, 20> chosen;
  chosen.fill(1);
  chosen[13] = 0;  // RDW-SD
  ASSERT_EQ(conn_.Execute(qc::LjChoiceUpdateSql(3, chosen)), 1);
  ASSERT_TRUE(qc::ReadLjFileSettings(conn_, 3, &r));
  EXPECT_EQ(r.rules, rules);
  EXPECT_EQ(Q("select Q12 || Q13 || Q14 from LJQCSet where QcFileNo=3"), "110");
}

TEST_F(QcTables, DeletingARunNamesItsFileAndTakesTheXrCopy) {
  AddRun(1, "2026-12-01", "09:00:00", 7.0f);
  AddRun(2, "2026-12-01", "09:00:00", 8.0f);
  support::ExecSql("insert into XRQCRunResult(QcFileNo,TestDate,TestTime,WBC) values(1,'2026-12-01','09:00:00',7)");
  support::ExecSql("insert into XRQCRunResult(QcFileNo,TestDate,TestTime,WBC) values(2,'2026-12-01','09:00:00',8)");
  ASSERT_EQ(qc::DeleteLjRun(conn_, 1, "2026-12-01", "09:00:00", true), 1);
  EXPECT_EQ(Q("select group_concat(QcFileNo) from LJQCRunResult"), "2");
  EXPECT_EQ(Q("select group_concat(QcFileNo) from XRQCRunResult"), "2");
}

TEST_F(QcTables, StoringTrimsOnlyWhatItMustAndFeedsTheXrFile) {
  // 500 runs: 250 on each of two days.
  for (int i = 0; i < 500; ++i)
    AddRun(5, i < 250 ? "2026-11-01" : "2026-11-02", StrPrintf("%.2d:%.2d:%.2d", i / 3600, (i / 60) % 60, i % 60), 7.0f);
  qc::StoreContext ctx;
  ctx.fileNo = 5;
  ctx.ljBatch = "Lot-A";
  ctx.xrBatch = "lot-a";
  ctx.xrGroups = 2;
  ctx.xrPerGroup = 3;
  ctx.xrStored = 5;
  std::array<std::string, 20> units;
  CADOConn unitConn;
  qc::ReadQcUnits(unitConn, &units);
  qc::ControlValues v;
  v.values.fill(-2.0f);
  v.values[0] = 7.25f;
  v.values[9] = -1.0f;  // HCT invalid
  v.values[9] = 41.5f;
  v.values[15] = -1.0f;  // PLT invalid
  EXPECT_EQ(qc::StoreControlRun(conn_, ctx, "2026-12-10", "10:00:00", v, units), qc::XrFeed::Stored);
  // The oldest day went; 250 + 1 remain, so the next run trims nothing.
  EXPECT_EQ(Q("select count(*) from LJQCRunResult where QcFileNo=5"), "251");
  EXPECT_EQ(qc::StoreControlRun(conn_, ctx, "2026-12-10", "10:05:00", v, units), qc::XrFeed::FileFull);
  EXPECT_EQ(Q("select count(*) from LJQCRunResult where QcFileNo=5"), "252");
  EXPECT_EQ(qc::StoreControlRun(conn_, ctx, "2026-12-10", "10:06:00", v, units), qc::XrFeed::AlreadyOver);
  EXPECT_EQ(Q("select count(*) from XRQCRunResult where QcFileNo=5"), "1");
  // Every stored column of the new run: values in store order, -1 and -2, the seven units.
  EXPECT_EQ(Q("select QcFileNo||'|'||TestDate||'|'||TestTime||'|'||WBC||'|'||LYMA||'|'||HCT||'|'||PLT||'|'||MCHC||'|'||"
              "WBCUnit||'|'||RBCUnit||'|'||HGBUnit||'|'||MCHCUnit||'|'||HCTUnit||'|'||PLTUnit||'|'||PCTUnit "
              "from XRQCRunResult"),
            "5|2026-12-10|10:00:00|7.25|-2.0|41.5|-1.0|-2.0|10^9/L|10^12/L|g/L|g/L|%|10^9/L|%");
  ctx.xrBatch = "other";
  EXPECT_EQ(qc::StoreControlRun(conn_, ctx, "2026-12-10", "10:07:00", v, units), qc::XrFeed::NotSameBatch);
}

// A run the store refuses is stored nowhere: a refused run is not copied into the X-R file, and a
// refused copy takes the run with it; the X-R count the run screen keeps stays as the file's rows are.
TEST_F(QcTables, StoringReportsARefusedRunAndARefusedCopy) {
  std::array<std::string, 20> units;
  CADOConn unitConn;
  qc::ReadQcUnits(unitConn, &units);
  qc::ControlValues v;
  v.values.fill(7.0f);
  for (const char* refused : {"LJQCRunResult", "XRQCRunResult"}) {
    SCOPED_TRACE(refused);
    support::ExecSql("delete from LJQCRunResult");
    support::ExecSql("delete from XRQCRunResult");
    support::ExecSql(std::string("create trigger refuse before insert on ") + refused +
                     " begin select raise(abort, 'database or disk is full'); end");
    qc::StoreContext ctx;
    ctx.fileNo = 6;
    ctx.ljBatch = ctx.xrBatch = "Lot-B";
    ctx.xrGroups = 2;
    ctx.xrPerGroup = 2;
    ctx.xrStored = 1;
    EXPECT_EQ(qc::StoreControlRun(conn_, ctx, "2026-12-10", "11:00:00", v, units), qc::XrFeed::Failed);
    EXPECT_EQ(ctx.xrStored, 1);
    support::ExecSql("drop trigger refuse");
    EXPECT_EQ(Q("select count(*) from LJQCRunResult"), "0");
    EXPECT_EQ(Q("select count(*) from XRQCRunResult"), "0");
    // With the store writable again the next run and its copy go in, and the count follows.
    EXPECT_EQ(qc::StoreControlRun(conn_, ctx, "2026-12-10", "11:05:00", v, units), qc::XrFeed::Stored);
    EXPECT_EQ(ctx.xrStored, 2);
  }
}

TEST_F(QcTables, ChartStatisticsAndScreensBeyondOneScreen) {
  // 56 runs of WBC 1..56; run 10 has no RBC value, RBC otherwise 4.0 and 5.0 alternating.
  for (int i = 1; i <= 56; ++i)
    AddRun(7, "2026-12-" + StrPrintf("%.2d", 1 + i / 10), StrPrintf("08:%.2d:00", i), static_cast<float>(i),
           i == 10 ? -1.0f : (i % 2 ? 4.0f : 5.0f));
  qc::LjChartData d;
  qc::LoadLjChartRuns(conn_, 7, "", "", &d);
  ASSERT_EQ(d.runCount, 56);
  // WBC: mean 28.5, SD of 1..56 = sqrt(56 x 57 / 12) = sqrt(266).
  EXPECT_NEAR(d.mean[0], 28.5, 1e-4);
  EXPECT_NEAR(d.sd[0], std::sqrt(266.0), 1e-3);
  EXPECT_NEAR(d.cv[0], std::sqrt(266.0) / 28.5 * 100.0, 1e-3);
  // RBC (chart position 1): run 10 (a 5.0 run) left out: 28 fours and 27 fives.
  const double m = (28 * 4.0 + 27 * 5.0) / 55.0;
  const double sd = std::sqrt((28 * (4.0 - m) * (4.0 - m) + 27 * (5.0 - m) * (5.0 - m)) / 54.0);
  EXPECT_NEAR(d.mean[1], m, 1e-5);
  EXPECT_NEAR(d.sd[1], sd, 1e-5);
  EXPECT_FLOAT_EQ(d.shownStats[0][0], 28.5f);
  EXPECT_FLOAT_EQ(d.shownStats[1][1], std::floor(sd * 100 + 0.5) / 100);
  EXPECT_EQ(d.shortDates[0], "12-01");
  EXPECT_EQ(d.runTimes[55], "2026-12-06 08:56:00");
  // Two screens: 55 runs, then run 56 alone; a third holds nothing.
  EXPECT_EQ(qc::ChartScreenCount(56), 2);
  EXPECT_EQ(qc::ChartScreenCount(55), 1);
  EXPECT_EQ(qc::ChartScreenCount(0), 1);
  EXPECT_EQ(qc::ChartScreenCount(600), 11);  // every run has a screen
  int first = 0, count = 0;
  qc::ChartScreenRuns(56, 2, &first, &count);
  EXPECT_EQ(first, 55);
  EXPECT_EQ(count, 1);
  qc::ChartScreenRuns(56, 3, &first, &count);
  EXPECT_EQ(count, 0);
  // Reloading a date range recomputes from nothing: the statistics of days 1 and 2 only
  // (runs 1..19, WBC mean 10).
  qc::LoadLjChartRuns(conn_, 7, "2026-12-01", "2026-12-02", &d);
  EXPECT_EQ(d.runCount, 19);
  EXPECT_NEAR(d.mean[0], 10.0, 1e-5);
  // One run: SD and CV 0, not the values of the load before.
  qc::LoadLjChartRuns(conn_, 7, "2026-12-01", "2026-12-01", &d);
  ASSERT_EQ(d.runCount, 9);
  AddRun(8, "2026-12-06", "08:00:00", 5.0f);
  qc::LoadLjChartRuns(conn_, 8, "", "", &d);
  ASSERT_EQ(d.runCount, 1);
  EXPECT_FLOAT_EQ(d.mean[0], 5.0f);
  EXPECT_FLOAT_EQ(d.sd[0], 0.0f);
  EXPECT_FLOAT_EQ(d.cv[0], 0.0f);
}

// A stored run is read from the units of its own unit columns into the units of the moment, the
// units the file's targets are kept in: the WBC unit carries the three WBC counts along, the
// percentages keep theirs, an empty unit column is the base unit (as the units screen's rescale
// and the result conversion take it), and a value that is no number or a unit no conversion
// knows stays as stored.
TEST_F(QcTables, AStoredRunIsReadInTheUnitsOfTheMoment) {
  qc::LjRun stored;
  stored.date = "2026-11-01";
  stored.time = "08:00:00";
  stored.values.fill(-2.0f);
  stored.values[0] = 7.5f;    // WBC
  stored.values[1] = 2.0f;    // LYM#
  stored.values[4] = 30.0f;   // LYM%
  stored.values[7] = 4.5f;    // RBC
  stored.values[8] = -1.0f;   // HGB invalid
  stored.values[9] = 330.0f;  // MCHC
  stored.values[14] = 40.0f;  // HCT
  stored.values[15] = 200.0f; // PLT
  stored.values[18] = 0.2f;   // PCT
  stored.units = {"10^9/L", "10^12/L", "g/L", "", "%", "10^9/L", "%"};
  support::ExecSql(qc::RunInsertSql("LJQCRunResult", 4, stored));
  support::ExecSql("update ParasUnit set WBC='10^2/uL', RBC='10^4/uL', HGB='g/dL', MCHC='g/dL', HCT='L/L', "
                   "PLT='10^4/uL', PCT='mL/L'");
  const std::vector<qc::LjRun> runs = qc::ReadLjRuns(conn_, 4);
  ASSERT_EQ(runs.size(), 1u);
  const struct {
    int store;
    float expected;
  } cases[] = {
      {0, 75.0f},    // x 10
      {1, 20.0f},    // with WBC
      {4, 30.0f},    // a percentage
      {7, 450.0f},   // x 100
      {8, -1.0f},    // invalid: not converted
      {9, 33.0f},    // its unit column empty: g/L, / 10
      {14, 0.40f},   // / 100
      {15, 20.0f},   // / 10
      {18, 2.0f},    // x 10
      {17, -2.0f},   // not under QC
  };
  for (const auto& c : cases) EXPECT_NEAR(runs[0].values[c.store], c.expected, 1e-4) << "store position " << c.store;
  EXPECT_EQ(runs[0].units, (std::array<std::string, 7>{"10^2/uL", "10^4/uL", "g/dL", "g/dL", "L/L", "10^4/uL", "mL/L"}));
  // A unit no conversion knows, on either side, leaves the value.
  support::ExecSql("update LJQCRunResult set WBCUnit='cells'");
  EXPECT_FLOAT_EQ(qc::ReadLjRuns(conn_, 4)[0].values[0], 7.5f);
  support::ExecSql("update LJQCRunResult set WBCUnit='10^9/L'");
  support::ExecSql("update ParasUnit set WBC='cells'");
  EXPECT_FLOAT_EQ(qc::ReadLjRuns(conn_, 4)[0].values[0], 7.5f);
  support::ExecSql("update ParasUnit set WBC='10^9/L', RBC='10^12/L', HGB='g/L', MCHC='g/L', HCT='%', PLT='10^9/L', "
                   "PCT='%'");
}

// A control 3.9 SD above its target, counted in a file that follows HCT in % (41 / 1) and in one
// that follows it in L/L (0.41 / 0.01): the library's 44.9 % is stored with the decimals its unit
// needs, 44.9 % and 0.449 L/L, and read back the 3 SD rule finds it out of control in both.
TEST_F(QcTables, AnHctControlKeepsItsDecimalsAndItsVerdictInEitherUnit) {
  AlgorithmResult result{};
  result.HCT = 44.9f;
  const struct {
    const char* unit;
    float target, sd;
    double stored;
  } cases[] = {{"%", 41.0f, 1.0f, 44.9}, {"L/L", 0.41f, 0.01f, 0.449}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    support::ExecSql("delete from LJQCRunResult");
    support::ExecSql(StrPrintf("update ParasUnit set HCT='%s'", c.unit));
    std::array<std::string, 20> units;
    qc::ReadQcUnits(conn_, &units);
    std::array<int, 20> chosen{};
    chosen[9] = 1;  // HCT only
    const qc::ControlValues v = qc::TakeControlValues(result, units, chosen);
    qc::StoreContext ctx;
    ctx.fileNo = 6;
    ctx.ljBatch = "L-6";
    ctx.xrBatch = "none";
    ASSERT_EQ(qc::StoreControlRun(conn_, ctx, "2026-12-01", "08:00:00", v, units), qc::XrFeed::NotSameBatch);
    EXPECT_NEAR(std::stod(Q("select HCT from LJQCRunResult where QcFileNo=6")), c.stored, 1e-5);
    EXPECT_EQ(Q("select HCTUnit from LJQCRunResult where QcFileNo=6"), c.unit);
    const std::vector<qc::LjRun> runs = qc::ReadLjRuns(conn_, 6);
    ASSERT_EQ(runs.size(), 1u);
    qc::JudgeSettings js;
    js.targets[9] = c.target;
    js.sds[9] = c.sd;
    js.chosen = chosen;
    js.rules = {1, 0, 0, 0};
    std::array<double, 20> run{};
    for (int d = 0; d < 20; ++d) run[d] = runs[0].values[qc::StoreFromDisplay(d)];
    EXPECT_EQ(qc::JudgeNewestRun(js, {run}), (std::vector<qc::RuleBreak>{{0, 9}}));
  }
  support::ExecSql("update ParasUnit set HCT='%'");
}

// Six runs of HGB 130 g/L, then a run of 140 g/L, judged by the 7-on-one-side rule against the
// file's target 135 g/L and SD 10 g/L, with the runs stored in g/L, g/dL or mmol/L and the file
// (and the units of the moment) in each of them: six below and one above never break the rule;
// six above and one above always do. The chart (and so its print-out) shows the same values in
// the file's unit, with their mean.
TEST_F(QcTables, StoredRunsAreJudgedAndChartedInTheFilesUnit) {
  // How many of each unit make one g/L.
  const std::pair<const char*, double> units[] = {{"g/L", 1.0}, {"g/dL", 0.1}, {"mmol/L", 1.0 / 16.11}};
  for (const auto& [storedUnit, storedScale] : units) {
    for (const auto& [fileUnit, fileScale] : units) {
      for (const double history : {130.0, 140.0}) {
        SCOPED_TRACE(StrPrintf("stored in %s, file in %s, six stored runs at %g g/L", storedUnit, fileUnit, history));
        support::ExecSql("delete from LJQCRunResult");
        support::ExecSql(StrPrintf("update ParasUnit set HGB='%s'", fileUnit));
        for (int i = 0; i < 6; ++i) {
          qc::LjRun r;
          r.date = StrPrintf("2026-11-%.2d", i + 1);
          r.time = "08:00:00";
          r.values.fill(-2.0f);
          r.values[8] = static_cast<float>(history * storedScale);
          r.units = {"10^9/L", "10^12/L", storedUnit, "g/L", "%", "10^9/L", "%"};
          support::ExecSql(qc::RunInsertSql("LJQCRunResult", 9, r));
        }
        std::array<std::string, 20> now;
        qc::ReadQcUnits(conn_, &now);
        ASSERT_EQ(now[8], fileUnit);

        qc::JudgeSettings js;
        js.targets[8] = 135.0 * fileScale;
        js.sds[8] = 10.0 * fileScale;
        js.chosen[8] = 1;
        js.rules = {0, 0, 0, 1};
        std::vector<std::array<double, 20>> runs;
        const std::vector<qc::LjRun> newest = qc::ReadNewestLjRuns(conn_, 9, 6);
        for (auto it = newest.rbegin(); it != newest.rend(); ++it) {
          const qc::LjRun& r = *it;
          EXPECT_NEAR(r.values[8], history * fileScale, 1e-4 * fileScale * history);
          std::array<double, 20> v{};
          v.fill(-2.0);
          v[8] = r.values[8];
          runs.push_back(v);
        }
        std::array<double, 20> latest{};
        latest.fill(-2.0);
        latest[8] = 140.0 * fileScale;
        runs.push_back(latest);
        const std::vector<qc::RuleBreak> breaks = qc::JudgeNewestRun(js, runs);
        if (history < 135.0) EXPECT_TRUE(breaks.empty());
        else EXPECT_EQ(breaks, (std::vector<qc::RuleBreak>{{3, 8}}));

        qc::LjChartData d;
        qc::LoadLjChartRuns(conn_, 9, "", "", &d);
        ASSERT_EQ(d.runCount, 6);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.values[2][i], history * fileScale, 1e-4 * fileScale * history);
        EXPECT_NEAR(d.mean[2], history * fileScale, 1e-4 * fileScale * history);
      }
    }
  }
  support::ExecSql("update ParasUnit set HGB='g/L'");
}

// The X-B chart's points are drawn against the X-B targets in the units of the moment too.
TEST_F(QcTables, XbChartPointsAreInTheUnitsOfTheMoment) {
  support::ExecSql("update ParasUnit set WBC='10^2/uL'");
  support::ExecSql("insert into XBQCRunResult(TestDate,TestTime,WBC,LYMA,LYMP,WBCUnit) "
                   "values('2026-11-01','08:00:00',7.5,2.0,30,'10^9/L')");
  support::ExecSql("insert into XBQCRunResult(TestDate,TestTime,WBC,LYMA,LYMP,WBCUnit) "
                   "values('2026-11-02','08:00:00',80,21,31,'10^2/uL')");
  qc::LjChartData d;
  qc::LoadXbChartData(conn_, &d);
  ASSERT_EQ(d.runCount, 2);
  // Chart positions: WBC 0, LYM# 4, LYM% 7.
  EXPECT_NEAR(d.values[0][0], 75.0, 1e-4);
  EXPECT_NEAR(d.values[4][0], 20.0, 1e-4);
  EXPECT_NEAR(d.values[7][0], 30.0, 1e-4);
  EXPECT_NEAR(d.values[0][1], 80.0, 1e-4);
  EXPECT_NEAR(d.values[4][1], 21.0, 1e-4);
  support::ExecSql("update ParasUnit set WBC='10^9/L'");
}

TEST(LjChart, PagesRangesAndRounding) {
  qc::LjChartData d;
  int downs = 0;
  while (qc::MoveChartPage(&d, +1)) ++downs;
  EXPECT_EQ(downs, 4);
  EXPECT_EQ(d.chartParams, (std::array<int, 4>{16, 17, 18, 19}));
  EXPECT_FALSE(qc::MoveChartPage(&d, +1));
  double lo = 0, hi = 0;
  qc::ChartRange(8.0f, 0.25f, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 7.5);
  EXPECT_DOUBLE_EQ(hi, 8.5);
  qc::ChartRange(8.0f, 0.0f, &lo, &hi);  // no SD: still a range to draw in
  EXPECT_LT(lo, 8.0);
  EXPECT_GT(hi, 8.0);
  qc::ChartRange(0.0f, 0.0f, &lo, &hi);
  EXPECT_LT(lo, hi);
  EXPECT_FLOAT_EQ(qc::RoundStat(1.005f), 1.0f);  // 1.005f is just below 1.005
  EXPECT_FLOAT_EQ(qc::RoundStat(2.346f), 2.35f);
}

}  // namespace

namespace {

TEST(QcHistory, TheNewestStoredRunsOfTheFileNewestFirst) {
  support::ScratchProgramFolder folder("quorvex_qc_history");
  for (int i = 1; i <= 8; ++i)
    support::ExecSql(StrPrintf("insert into LJQCRunResult(QcFileNo,TestDate,TestTime,WBC) values(1,'2026-01-0%d','08:00:00',%d)", i, i));
  support::ExecSql("insert into LJQCRunResult(QcFileNo,TestDate,TestTime,WBC) values(2,'2026-02-01','08:00:00',99)");
  CADOConn conn;
  const std::vector<qc::LjRun> runs = qc::ReadNewestLjRuns(conn, 1, 6);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_FLOAT_EQ(runs.front().values[0], 8.0f);
  EXPECT_FLOAT_EQ(runs.back().values[0], 3.0f);
}

}  // namespace

namespace {

// Six HGB controls, 13.5, 13.9 and 13.7 g/dL twice over, stored in QC file 2 (L-J and X-R, two
// groups of three) and in the X-B results, the file now kept in g/dL. Every chart, list and
// print-out shows them as the operator reads them; runs stored in g/L before a switch to g/dL
// must read exactly as the same runs stored in g/dL.
class StoredRunUnits : public QcScreenTest {
 protected:
  // The runs; with `switched` the first three were stored in g/L, before the switch.
  void StoreRuns(bool switched) {
    for (const char* t : {"LJQCRunResult", "XRQCRunResult", "XBQCRunResult"}) Sql(std::string("delete from ") + t);
    const double dl[6] = {13.5, 13.9, 13.7, 13.5, 13.9, 13.7};
    for (int i = 0; i < 6; ++i) {
      qc::LjRun r;
      r.date = StrPrintf("2026-03-0%d", i + 1);
      r.time = "08:00:00";
      r.values.fill(-2.0f);
      const bool inGrams = switched && i < 3;
      r.values[8] = static_cast<float>(inGrams ? dl[i] * 10 : dl[i]);
      r.units = {"10^9/L", "10^12/L", inGrams ? "g/L" : "g/dL", "g/L", "%", "10^9/L", "%"};
      Sql(qc::RunInsertSql("LJQCRunResult", 2, r));
      Sql(qc::RunInsertSql("XRQCRunResult", 2, r));
      std::string xb = qc::RunInsertSql("XBQCRunResult", 2, r);
      // The X-B results have no file: the same columns without QcFileNo.
      xb.replace(xb.find("QcFileNo,"), 9, "");
      xb.replace(xb.find("values(2,"), 9, "values(");
      Sql(xb);
    }
  }
  // The HGB cells (display row 11) of a list's first six result columns.
  template <typename List>
  std::vector<std::string> ListCells(List& list, int first) {
    std::vector<std::string> cells;
    EXPECT_TRUE(d.RunScript([&] { list.DoModal(); },
                            [&](ui::TestDriver& s) {
                              for (int c = first; c < first + 6; ++c) cells.push_back(list.grid().GetItemText(11, c));
                              s.Press(ui::IDCANCEL);
                            }));
    return cells;
  }
  // What a chart screen shows at the cursor for the third chart (HGB), run by run, then `more`.
  std::vector<std::string> ChartValues(qc::QcChartDialog& screen, int valueId, int rightId,
                                       const std::function<void(ui::TestDriver&, std::vector<std::string>&)>& more) {
    std::vector<std::string> seen;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              for (int i = 0; i < 6; ++i) {
                                if (i > 0) s.Press(rightId);
                                seen.push_back(s.Text(valueId + 2));
                              }
                              if (more) more(s, seen);
                              s.Press(ui::IDCANCEL);
                            }));
    return seen;
  }
};

TEST_F(StoredRunUnits, RunsStoredBeforeAUnitSwitchReadAsTheSameRunsStoredInTheFilesUnit) {
  Sql("update ParasUnit set HGB='g/dL'");
  Sql("update SysSetting set Printer=0");
  Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(2,'XR-2','2030-01-01',2,3)");
  const std::vector<std::string> six = {"13.5", "13.9", "13.7", "13.5", "13.9", "13.7"};
  auto with = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  struct View {
    const char* what;
    std::function<std::vector<std::string>()> read;
    std::vector<std::string> expected;  // worked out by hand, in g/dL
  };
  const View views[] = {
      // Mean 13.7; SD sqrt(4 x 0.2^2 / 5) = 0.179; CV 0.179 / 13.7 = 1.31 %.
      {"L-J chart", [&] {
         qc::LjQcChartFileNo = 2;
         qc::CLJQCGraph screen(nullptr);
         return ChartValues(screen, qc::IDC_LJG_VALUE0, qc::IDC_LJG_RIGHT, [](ui::TestDriver& s, std::vector<std::string>& v) {
           for (int id : {qc::IDC_LJG_MEAN0, qc::IDC_LJG_SD0, qc::IDC_LJG_CV0}) v.push_back(s.Text(id + 2));
         });
       },
       with(six, {"13.7", "0.18", "1.31"})},
      {"X-B chart", [&] {
         qc::CXBQCGraph screen(nullptr);
         return ChartValues(screen, qc::IDC_XBG_VALUE0, qc::IDC_XBG_RIGHT, nullptr);
       },
       six},
      // Both groups: mean 13.7, range 0.4. X: 13.7 +- A2(3) x 0.4 = 13.7 +- 0.4092; R: D4(3) x 0.4
      // = 1.03 and 0. The thermal print-out of the page carries the same figures.
      {"X-R chart and its statistics", [&] {
         qc::XrQcFileNo = 2;
         qc::CXRQCGraph screen(nullptr);
         std::vector<std::string> seen;
         RecordingOutput out;
         PrinterSetOutput(&out);
         PrinterResetState();
         EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                 [&](ui::TestDriver& s) {
                                   s.Press(qc::IDC_XRG_DOWN);  // HGB and PLT
                                   seen.push_back(s.Text(qc::IDC_XRG_NAME_UPPER));
                                   for (int k = 0; k < 2; ++k)
                                     for (int j = 0; j < 3; ++j) seen.push_back(s.Text(qc::kXrAxisLabelIds[k][j]));
                                   for (int g = 0; g < 2; ++g) {
                                     if (g > 0) s.Press(qc::IDC_XRG_RIGHT);
                                     seen.push_back(s.Text(qc::IDC_XRG_CURSOR0));
                                     seen.push_back(s.Text(qc::IDC_XRG_CURSOR0 + 1));
                                   }
                                   s.Press(qc::IDC_XRG_PRINT);
                                   s.Press(ui::IDCANCEL);
                                 }));
         PrinterSetOutput(nullptr);
         // The HGB blocks of the print-out: its range table, limits and title, then its mean's; the
         // width switches (ESC 'w') between the characters of a wide line left out.
         std::string b;
         for (size_t i = 0; i < out.bytes.size(); ++i) {
           if (out.bytes[i] == 0x1B && i + 2 < out.bytes.size() && out.bytes[i + 1] == 'w') i += 2;
           else b.push_back(out.bytes[i]);
         }
         const size_t from = b.find("PLT-X Graph"), to = b.find("HGB-X Graph");
         EXPECT_NE(from, std::string::npos);
         EXPECT_NE(to, std::string::npos);
         std::string printed = from < to && to != std::string::npos ? b.substr(from, to - from) : "";
         // Only the printable texts, in order, each run of other bytes one '|'.
         std::string texts;
         for (char c : printed) {
           if (c >= ' ' && c <= '~') texts += c;
           else if (texts.empty() || texts.back() != '|') texts += '|';
         }
         seen.push_back(texts);
         return seen;
       },
       {"HGB", "14.11", "13.7", "13.29", "1.03", "0.4", "0", "13.70", "0.40", "13.70", "0.40"}},
      {"L-J list", [&] {
         qc::CLJQCList list(nullptr);
         list.QcFileNo = 2;
         return ListCells(list, 3);
       },
       six},
      {"X-B list", [&] {
         qc::CXBQCList list(nullptr);
         return ListCells(list, 3);
       },
       six},
      {"X-R list", [&] {
         qc::CXRQCList list(nullptr);
         list.QcFileNo = 2;
         return ListCells(list, 1);
       },
       six},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.what);
    StoreRuns(false);
    const std::vector<std::string> oneUnit = v.read();
    StoreRuns(true);
    const std::vector<std::string> switched = v.read();
    EXPECT_EQ(switched, oneUnit);
    ASSERT_GE(switched.size(), v.expected.size());
    EXPECT_EQ(std::vector<std::string>(switched.begin(), switched.begin() + v.expected.size()), v.expected);
    if (switched.size() > v.expected.size()) {
      // The X-R print-out (lines as sent, without their trailing blanks): the range table (value
      // line before date line), the limits low, centre, high under the chart, its title, then the
      // mean table and its limits.
      const std::string& p = switched.back();
      size_t at = 0;
      for (const char* want : {"|Result: 0.40   0.40|", "|0.00|", "|0.40|", "|1.03|", "|HGB-R Graph|",
                               "|Result: 13.70  13.70|", "|13.29|", "|13.70|", "|14.11|"}) {
        const size_t next = p.find(want, at);
        EXPECT_NE(next, std::string::npos) << want;
        if (next != std::string::npos) at = next + std::strlen(want);
      }
    }
  }
}

}  // namespace
