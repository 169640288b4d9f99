// A count stored while the algorithm library could not be used (every value "- - -", the raw
// record and the count's inputs kept) is computed from the result history once the library is
// back, into the very row a count of the same histograms and readings stores; until then the
// view shows no number and the LIS gets none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "core/person_row.h"
#include "history/history_globals.h"
#include "history/history_graphics.h"
#include "history/history_list.h"
#include "history/history_list_logic.h"
#include "history/history_output.h"
#include "history/kept_recompute.h"
#include "history/view_row.h"
#include "lis/stored_items.h"
#include "measurement/raw_files.h"
#include "measurement/repeat_agreement.h"
#include "measurement/run_result.h"
#include "measurement/zentil_call.h"
#include "platform/sys/clock.h"
#include "platform/ui/message_box.h"
#include "results_store.h"
#include "tools/boardsim/blood_profile.h"

using namespace history_test;
using history::KeptRecompute;

namespace {

constexpr const char* kDate = "2026-12-09";

// Units a count does not store by default: the settings are given them as the units in force.
const std::string kUnits[20] = {"10^2/uL", "10^2/uL", "10^2/uL", "10^2/uL", "%",  "%",  "%",
                                "10^12/L", "g/dL",    "%",       "fL",      "pg", "g/L", "fL",
                                "%",       "10^4/uL", "fL",      "%",       "mL/L", "%"};

// The same two counts every time, pre-diluted, with a count time and factors of their own and
// the HGB readings of the second count.
struct Counts {
  uint16_t blank = 0, sample = 0;
  measurement::HistogramBuffers last;
  const std::string* units = kUnits;  // the units in force when counting
  const boardsim::BloodProfile* blood = &boardsim::ProfileData(boardsim::Profile::Normal);
  measurement::RunInputs Inputs(const std::string& sampleNo) {
    measurement::RunInputs in;
    const boardsim::BloodProfile& p = *blood;
    for (int k = 0; k < 2; ++k) {
      const boardsim::CountData d = boardsim::GenerateCount(p, 5.0f, false, 30 + k, true);
      for (size_t i = 0; i < measurement::kWbcChannels; ++i) in.counts[k].wbc[i] = d.wbc[i];
      for (size_t i = 0; i < measurement::kRbcChannels; ++i) in.counts[k].rbc[i] = d.rbc[i];
      for (size_t i = 0; i < measurement::kPltChannels; ++i) in.counts[k].plt[i] = d.plt[i];
      in.hgb[k] = measurement::HgbReadings{d.hgbBlank, d.hgbSample};
      blank = d.hgbBlank;
      sample = d.hgbSample;
    }
    in.count.bloodMode = 2;
    in.count.wbcTimeTenths = 60;
    in.count.calibration[0] = 1.05f;   // WBC
    in.count.calibration[8] = 1.25f;   // HGB
    in.count.calibration[15] = 0.9f;   // PLT
    in.count.hgbBlank = &blank;
    in.count.hgbSample = &sample;
    in.sampleNo = sampleNo;
    in.bloodModeText = "Pre-diluted blood";
    for (int i = 0; i < 20; ++i) in.units[i] = units[i];
    in.language = 1;
    in.folder = AppSettings.ProgramFolder;
    return in;
  }
  measurement::RunResult Count(const std::string& sampleNo, const std::string& library) {
    measurement::SetZentilLibraryPath(library);
    measurement::RunInputs in = Inputs(sampleNo);
    CADOConn conn;
    measurement::XbQcState xb = measurement::LoadXbQcState(conn);
    return measurement::ProcessRunResult(conn, in, last, xb);
  }
};

const std::string kAbsent = "/nonexistent/libZentil.so";

class KeptRecomputeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    SetUnitsInForce(kUnits);
    ui::SetMessageBoxHandler([this](ui::Window*, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return ui::IDOK;
    });
  }
  void TearDown() override {
    sys::Clock::UseReal();
    StoreTest::TearDown();
  }
  // Every column of the two rows, side by side; the sample number aside. Each row is read whole,
  // its columns quoted as the store holds them (Null apart from an empty text).
  void ExpectSameRow(const std::string& no, const std::string& other) {
    std::stringstream names(Scalar("select group_concat(name, ',') from pragma_table_info('Person')"));
    std::vector<std::string> columns;
    std::string column, select;
    while (std::getline(names, column, ',')) {
      if (column == "SampleNo") continue;
      columns.push_back(column);
      select += (select.empty() ? "quote(" : " || char(31) || quote(") + column + ")";
    }
    auto row = [&](const std::string& n) {
      std::vector<std::string> values;
      std::stringstream text(Scalar("select " + select + " from Person where SampleNo='" + n + "'"));
      std::string value;
      while (std::getline(text, value, '\x1f')) values.push_back(value);
      return values;
    };
    const std::vector<std::string> a = row(no), b = row(other);
    ASSERT_EQ(a.size(), columns.size()) << no;
    ASSERT_EQ(b.size(), columns.size()) << other;
    for (size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(a[i], b[i]) << columns[i];
    EXPECT_GE(columns.size(), 49u);
  }
  // The unit settings (screen order, the seven unit columns of the settings).
  void SetUnitsInForce(const std::string u[20]) {
    Sql("update ParasUnit set WBC='" + u[0] + "', RBC='" + u[7] + "', HGB='" + u[8] + "', HCT='" + u[9] +
        "', MCHC='" + u[12] + "', PLT='" + u[15] + "', PCT='" + u[18] + "'");
  }
  // Opens the single-result view of the sample and closes it again; the boxes are those it showed.
  void OpenAndCloseView(const std::string& no) {
    boxes.clear();
    CHistoryGraphics view;
    view.m_totalCount = 1;
    view.m_sampleNo = no;
    history::HistorySelectedTestDate = kDate;
    EXPECT_TRUE(d.RunScript([&] { view.DoModal(); }, [&](ui::TestDriver& s) { s.Press(ui::IDCANCEL); }, 60000));
  }
  KeptRecompute Recompute(const std::string& no) {
    CADOConn conn;
    return history::RecomputeKeptResult(conn, AppSettings.ProgramFolder, no, kDate, 1);
  }
  std::vector<std::string> boxes;
  Counts counts;
};

}  // namespace

TEST_F(KeptRecomputeTest, AKeptCountBecomesTheRowTheCountWouldHaveStored) {
  const measurement::RunResult kept = counts.Count("12", kAbsent);
  ASSERT_EQ(kept.status, measurement::ZentilStatus::LibraryMissing);
  ASSERT_TRUE(kept.Stored());
  EXPECT_EQ(Scalar("select WBC || '|' || HGB || '|' || PLT from Person where SampleNo='12'"), "- - -|- - -|- - -");
  // The library is back: the same histograms and readings counted normally as sample 13.
  const measurement::RunResult normal = counts.Count("13", support::BuiltZentilPath());
  ASSERT_EQ(normal.status, measurement::ZentilStatus::Computed);
  ASSERT_NE(Scalar("select HGB from Person where SampleNo='13'"), "- - -");

  EXPECT_EQ(Recompute("12"), KeptRecompute::Recomputed);
  ExpectSameRow("12", "13");
  EXPECT_EQ(Scalar("select CountInputs is null from Person where SampleNo='12'"), "1");
  // Done once: the row is a computed one now.
  EXPECT_EQ(Recompute("12"), KeptRecompute::NotKept);
  ExpectSameRow("12", "13");
}

// Printing from the results browser computes a kept count first when the library is back: the
// report takes the computed values and the row is stored computed. Without the library the row
// is printed as it stands, marked as not computed, and stays kept.
TEST_F(KeptRecomputeTest, PrintingFromTheBrowserComputesTheKeptCountFirst) {
  counts.Count("12", kAbsent);
  counts.Count("13", support::BuiltZentilPath());  // the same count with the library
  // The browser's columns of the kept row show "- - -" in every result row.
  auto column = [](const std::string& no) {
    StoredSampleColumn c;
    c.sampleNo = no;
    c.testDate = kDate;
    for (std::string& r : c.results) r = "- - -";
    return c;
  };
  CADOConn conn;
  measurement::SetZentilLibraryPath(kAbsent);
  std::vector<StoredSampleColumn> absent = {column("12")};
  EXPECT_EQ(history::ComputeKeptColumns(conn, AppSettings.ProgramFolder, absent, 1), 0);
  std::vector<ReportSnapshot> shots = LoadHistorySnapshots(conn, absent, 1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].notComputed);
  for (const std::string& v : shots[0].valueTexts) EXPECT_EQ(v, "- - -");
  EXPECT_EQ(Scalar("select CountInputs is null from Person where SampleNo='12'"), "0");

  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  std::vector<StoredSampleColumn> picked = {column("12")};
  EXPECT_EQ(history::ComputeKeptColumns(conn, AppSettings.ProgramFolder, picked, 1), 1);
  ExpectSameRow("12", "13");
  EXPECT_EQ(Scalar("select CountInputs is null from Person where SampleNo='12'"), "1");
  // The column now holds the stored texts of the computed result, as the browser shows them.
  for (int i = 0; i < 20; ++i) {
    const std::string stored =
        Scalar(std::string("select ") + history::kGridColumns[3 + i] + " from Person where SampleNo='13'");
    EXPECT_EQ(picked[0].results[i], stored) << i;
  }
  shots = LoadHistorySnapshots(conn, picked, 1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_FALSE(shots[0].notComputed);
  EXPECT_NE(shots[0].valueTexts[0], "- - -");  // WBC
  EXPECT_NE(shots[0].valueTexts[8], "- - -");  // HGB
  // A computed row stays as it is on the next print.
  EXPECT_EQ(history::ComputeKeptColumns(conn, AppSettings.ProgramFolder, picked, 1), 0);
  EXPECT_FALSE(picked[0].notComputed);
}

TEST_F(KeptRecomputeTest, WhatIsNotAKeptCountOrCannotBeComputedStaysAsItIs) {
  struct Case {
    const char* name;
    std::function<void()> after;  // what happens after the kept count, before the computation
    std::string library;
    KeptRecompute outcome;
  };
  const std::vector<Case> cases = {
      {"the library is still missing", [] {}, kAbsent, KeptRecompute::LibraryFailed},
      {"the raw record is gone",
       [] {
         std::remove((AppSettings.ProgramFolder + "TD.dat").c_str());
         std::remove((AppSettings.ProgramFolder + "TDI.dat").c_str());
       },
       support::BuiltZentilPath(), KeptRecompute::NoRawRecord},
      {"kept inputs that do not read",
       [this] { Sql("update Person set CountInputs='time=08:15:30 mode=9' where SampleNo='12'"); },
       support::BuiltZentilPath(), KeptRecompute::NotKept},
      {"inputs of an earlier count under a later time",
       [this] { Sql("update Person set TestTime='08:20:00' where SampleNo='12'"); }, support::BuiltZentilPath(),
       KeptRecompute::NotKept},
      {"a value entered since", [this] { Sql("update Person set HGB='120' where SampleNo='12'"); },
       support::BuiltZentilPath(), KeptRecompute::NotKept},
      {"no row", [this] { Sql("delete from Person"); }, support::BuiltZentilPath(), KeptRecompute::NotKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    counts.Count("12", kAbsent);
    c.after();
    const std::string before = Scalar("select group_concat(coalesce(WBC,'') || HGB || coalesce(CountInputs,'') || "
                                      "TestTime, '/') from Person");
    measurement::SetZentilLibraryPath(c.library);
    EXPECT_EQ(Recompute("12"), c.outcome);
    EXPECT_EQ(Scalar("select group_concat(coalesce(WBC,'') || HGB || coalesce(CountInputs,'') || TestTime, '/') "
                     "from Person"),
              before);
  }
}

TEST_F(KeptRecomputeTest, TheViewShowsNoNumberWithoutTheLibraryAndComputesTheRowWithIt) {
  counts.Count("12", kAbsent);
  auto open = [&](const std::function<void(CHistoryGraphics&)>& check) {
    CHistoryGraphics view;
    view.m_totalCount = 1;
    view.m_sampleNo = "12";
    history::HistorySelectedTestDate = kDate;
    EXPECT_TRUE(d.RunScript([&] { view.DoModal(); },
                            [&](ui::TestDriver& s) {
                              check(view);
                              s.Press(ui::IDCANCEL);
                            },
                            60000));
  };
  // Without the library: no number anywhere, the row stays kept, one message.
  measurement::SetZentilLibraryPath(kAbsent);
  boxes.clear();
  open([&](CHistoryGraphics& view) {
    for (int r = 0; r < 20; ++r) EXPECT_EQ(view.Text(kViewValueIds[r]), "- - -") << r;
    EXPECT_EQ(view.m_dataSaved, 0);
  });
  EXPECT_EQ(boxes, std::vector<std::string>{"Load Zentil.dll failed!"});
  EXPECT_EQ(Scalar("select CountInputs is not null from Person"), "1");
  // The LIS would get no value of it.
  {
    CADOConn conn;
    ASSERT_TRUE(OpenPersonRow(conn, "12", kDate));
    lis::UnitTable units;
    lis::SampleResultTexts texts;
    lis::TextsFromRow(*conn.Recordset(), units, &texts);
    conn.CloseRecordset();
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(texts.values[i], "") << i;
      EXPECT_EQ(texts.flags[i], "") << i;
    }
  }

  // With the library: the view computes the row on opening and shows what it stored, which is
  // what a normal count of the same input stores (counted at the same time: the taps above moved
  // the clock on, as an operator's taps take their time).
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
  counts.Count("13", support::BuiltZentilPath());
  boxes.clear();
  std::string shown[20];
  open([&](CHistoryGraphics& view) {
    for (int r = 0; r < 20; ++r) shown[r] = view.Text(kViewValueIds[r]);
    EXPECT_EQ(view.m_dataSaved, 1);
    EXPECT_TRUE(view.Compute().computed);
  });
  EXPECT_TRUE(boxes.empty());
  ExpectSameRow("12", "13");
  const char* const columns[20] = {"WBC", "LYMA", "MONA", "GRAA",  "LYMP",  "MONP", "GRAP", "RBC", "HGB", "HCT",
                                   "MCV", "MCH",  "MCHC", "RDWSD", "RDWCV", "PLT",  "MPV",  "PDW", "PCT", "PLCR"};
  for (int r = 0; r < 20; ++r)
    EXPECT_EQ(shown[r], history::SplitShownValue(r, Scalar(std::string("select ") + columns[r] +
                                                            " from Person where SampleNo='13'")).value)
        << r;
}

TEST_F(KeptRecomputeTest, TheBrowserShowsTheComputedRowAfterItsDetailView) {
  counts.Count("12", kAbsent);
  // What a normal count of the same input stores, taken from a row removed again.
  counts.Count("13", support::BuiltZentilPath());
  const std::string wbc = Scalar("select WBC from Person where SampleNo='13'");
  ASSERT_NE(wbc, "- - -");
  Sql("delete from Person where SampleNo='13'");
  CHistoryList screen;
  std::string before, after;
  EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return screen.FilledColumns() == 1; }));
                            before = screen.Grid().GetItemText(3, 1);
                            bool selected = false;
                            s.RunUntil([&] {
                              if (!selected) screen.ApplySelection(1, 1);
                              selected = true;
                              return true;
                            });
                            s.Press(IDC_HL_DETAIL);
                            EXPECT_EQ(s.Text(IDC_HG_SAMPLE), "12");
                            s.Press(ui::IDCANCEL);
                            ASSERT_TRUE(s.RunUntil([&] { return screen.FilledColumns() == 1; }));
                            after = screen.Grid().GetItemText(3, 1);
                            s.Press(ui::IDCANCEL);
                          },
                          120000));
  EXPECT_EQ(before, "- - -");
  EXPECT_EQ(after, wbc);
}

namespace {

// The agreement rule, written out in single precision: two values a and b of a channel are apart
// when, with d = |b - a| and r = d / base: WBC and RBC r >= 8 % and d >= 0.2; PLT d > 25 when the
// smaller is at most 20, d > 10 when the larger is at most 50, r >= 20 % when the larger is at
// most 100, else r >= 15 %. Counts 1 and 2 take count 1 as the base.
bool RuleSaysApart(int channel, float a, float b, float base) {
  const float d = std::fabs(b - a), r = d / base;
  if (channel != 2) return r >= 0.08f && d >= 0.2f;
  const float lo = a < b ? a : b, hi = a < b ? b : a;
  if (lo <= 20.0f) return d > 25.0f;
  if (hi <= 50.0f) return d > 10.0f;
  if (hi <= 100.0f) return r >= 0.2f;
  return r >= 0.15f;
}
bool RuleSaysDisagree(int channel, float c1, float c2) { return RuleSaysApart(channel, c1, c2, c1); }

measurement::HistogramBuffers BuffersOf(const measurement::CountHistograms& c) {
  measurement::HistogramBuffers h;
  for (size_t i = 0; i < measurement::kWbcChannels; ++i) h.wbc[i] = c.wbc[i];
  for (size_t i = 0; i < measurement::kRbcChannels; ++i) h.rbc[i] = c.rbc[i];
  for (size_t i = 0; i < measurement::kPltChannels; ++i) h.plt[i] = c.plt[i];
  return h;
}

}  // namespace

TEST_F(KeptRecomputeTest, AKeptSampleWhoseCountsDisagreeIsNeverStoredAsAgreeing) {
  measurement::RunInputs in = counts.Inputs("14");
  // The second count holds a third more cells in every channel.
  for (auto& v : in.counts[1].wbc) v = static_cast<uint16_t>(v * 4 / 3);
  for (auto& v : in.counts[1].rbc) v = static_cast<uint16_t>(v * 4 / 3);
  for (auto& v : in.counts[1].plt) v = static_cast<uint16_t>(v * 4 / 3);
  // What the counts say through the library, judged by the rule above.
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  const measurement::CountValues q1 = measurement::ComputeCountValues(in.count, BuffersOf(in.counts[0]));
  const measurement::CountValues q2 = measurement::ComputeCountValues(in.count, BuffersOf(in.counts[1]));
  ASSERT_EQ(q1.status, measurement::ZentilStatus::Computed);
  const bool byRule[3] = {RuleSaysDisagree(0, q1.wbc, q2.wbc), RuleSaysDisagree(1, q1.rbc, q2.rbc),
                          RuleSaysDisagree(2, q1.plt, q2.plt)};
  ASSERT_TRUE(byRule[0] || byRule[1] || byRule[2]);

  // Counted without the library: the cycle holds no quick value and takes the third count; it
  // comes out a third above count 2 again, so no two counts agree.
  measurement::SetZentilLibraryPath(kAbsent);
  for (int k = 0; k < 2; ++k) {
    const measurement::CountValues v = measurement::ComputeCountValues(in.count, BuffersOf(in.counts[k]));
    measurement::RecordCount(in.quick, k + 1, v.wbc, v.rbc, v.plt, v.status == measurement::ZentilStatus::Computed);
  }
  ASSERT_TRUE(measurement::CheckFirstTwoCounts(in.quick).any());
  in.thirdCount = true;
  counts.last = BuffersOf(in.counts[1]);
  for (auto& v : counts.last.wbc) v = static_cast<float>(static_cast<uint16_t>(v * 4 / 3));
  for (auto& v : counts.last.rbc) v = static_cast<float>(static_cast<uint16_t>(v * 4 / 3));
  for (auto& v : counts.last.plt) v = static_cast<float>(static_cast<uint16_t>(v * 4 / 3));
  {
    CADOConn conn;
    measurement::XbQcState xb = measurement::LoadXbQcState(conn);
    ASSERT_TRUE(measurement::ProcessRunResult(conn, in, counts.last, xb).Stored());
  }

  // Computed later: every channel the rule finds disagreeing carries the indicator.
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  ASSERT_EQ(Recompute("14"), KeptRecompute::Recomputed);
  const std::string stored[3] = {Scalar("select WBC from Person where SampleNo='14'"),
                                 Scalar("select RBC from Person where SampleNo='14'"),
                                 Scalar("select PLT from Person where SampleNo='14'")};
  for (int ch = 0; ch < 3; ++ch) {
    SCOPED_TRACE(ch);
    ASSERT_NE(stored[ch], "- - -");
    if (byRule[ch]) {
      EXPECT_EQ(stored[ch].substr(0, 1), "*") << stored[ch];
    }
  }
}

namespace {

// A count of the normal blood as the board sends it without noise (A), and the same count with
// every bin a quarter up (B) or three fifths up (C); `pltOnly` scales the PLT bins alone.
measurement::CountHistograms ScaledCount(double scale, bool pltOnly = false) {
  const boardsim::CountData d =
      boardsim::GenerateCount(boardsim::ProfileData(boardsim::Profile::Normal), 6.0f, true, 1, false);
  measurement::CountHistograms c;
  auto put = [scale](uint16_t v) { return static_cast<uint16_t>(v * scale + 0.5); };
  for (size_t i = 0; i < measurement::kWbcChannels; ++i) c.wbc[i] = pltOnly ? d.wbc[i] : put(d.wbc[i]);
  for (size_t i = 0; i < measurement::kRbcChannels; ++i) c.rbc[i] = pltOnly ? d.rbc[i] : put(d.rbc[i]);
  for (size_t i = 0; i < measurement::kPltChannels; ++i) c.plt[i] = put(d.plt[i]);
  return c;
}

}  // namespace

// The pair rule applied when a kept count is computed. Worked by hand from the rule: counts 1
// and 2 that agree give their mean and no indicator, whether or not a third count was taken;
// counts that disagree with a third count give the pair whose quick values are closest (equal
// counts differ by nothing), marked only when that pair still disagrees; two counts that
// disagree with no third give their mean, each disagreeing channel marked. A, B and C are a
// quarter and three fifths apart: every channel disagrees between any two of them, and B is
// closer to A than to C.
TEST_F(KeptRecomputeTest, AKeptCountComputedLaterTakesThePairTheRuleChooses) {
  using measurement::CountHistograms;
  const CountHistograms A = ScaledCount(1.0), B = ScaledCount(1.25), C = ScaledCount(1.6), Ap = ScaledCount(1.25, true);
  // The premises, through the library: equal counts agree, A, B and C disagree in each channel
  // and B lies nearer A than C.
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  {
    measurement::RunInputs in = counts.Inputs("0");
    float q[3][3];
    const CountHistograms* abc[3] = {&A, &B, &C};
    for (int k = 0; k < 3; ++k) {
      const measurement::CountValues v = measurement::ComputeCountValues(in.count, BuffersOf(*abc[k]));
      ASSERT_EQ(v.status, measurement::ZentilStatus::Computed);
      q[0][k] = v.wbc;
      q[1][k] = v.rbc;
      q[2][k] = v.plt;
    }
    for (int ch = 0; ch < 3; ++ch) {
      SCOPED_TRACE(ch);
      ASSERT_TRUE(RuleSaysDisagree(ch, q[ch][0], q[ch][1]));
      ASSERT_TRUE(RuleSaysDisagree(ch, q[ch][1], q[ch][2]));
      ASSERT_LT(q[ch][1] - q[ch][0], q[ch][2] - q[ch][1]);
    }
  }
  enum Pick { MeanAA, MeanAB, MeanBB, PltOnlyMeanAAp };
  struct Case {
    const char* what;
    const CountHistograms *c1, *c2, *c3;  // c3 null: two counts
    Pick final;                           // the histograms the values come from
    bool stars[3];                        // WBC, RBC, PLT
  };
  const Case cases[] = {
      {"1 and 2 agree", &A, &A, nullptr, MeanAA, {false, false, false}},
      {"1 and 2 disagree, no third", &A, &B, nullptr, MeanAB, {true, true, true}},
      {"1 and 2 agree, a third taken all the same", &A, &A, &B, MeanAA, {false, false, false}},
      {"3 agrees with 1", &A, &B, &A, MeanAA, {false, false, false}},
      {"3 agrees with 2", &A, &B, &B, MeanBB, {false, false, false}},
      {"no two agree: 1 and 2 are closest", &A, &B, &C, MeanAB, {true, true, true}},
      {"only PLT disagrees, no third", &A, &Ap, nullptr, PltOnlyMeanAAp, {false, false, true}},
      {"only PLT disagrees, 3 agrees with 1", &A, &Ap, &A, MeanAA, {false, false, false}},
  };
  int n = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string no = std::to_string(n++), ref = std::to_string(n++);
    // Counted without the library: kept, nothing marked.
    measurement::SetZentilLibraryPath(kAbsent);
    {
      measurement::RunInputs in = counts.Inputs(no);
      in.counts[0] = *c.c1;
      in.counts[1] = *c.c2;
      in.thirdCount = c.c3 != nullptr;
      counts.last = BuffersOf(c.c3 ? *c.c3 : *c.c2);
      CADOConn conn;
      measurement::XbQcState xb = measurement::LoadXbQcState(conn);
      const measurement::RunResult r = measurement::ProcessRunResult(conn, in, counts.last, xb);
      ASSERT_TRUE(r.Stored());
      EXPECT_FALSE(r.stars[0] || r.stars[1] || r.stars[2]);
      EXPECT_TRUE(r.logLines.empty());
    }
    EXPECT_EQ(Scalar("select instr(CountInputs, ' c3=') > 0 from Person where SampleNo='" + no + "'"),
              c.c3 ? "1" : "0");
    // Computed with the library.
    measurement::SetZentilLibraryPath(support::BuiltZentilPath());
    ASSERT_EQ(Recompute(no), KeptRecompute::Recomputed);

    // The raw record holds the mean of the chosen pair, bin by bin.
    const CountHistograms* first = c.final == MeanBB ? &B : &A;
    const CountHistograms* second = c.final == MeanAA ? &A : c.final == MeanAB ? &B : c.final == MeanBB ? &B : &Ap;
    measurement::HistogramBuffers stored;
    ASSERT_TRUE(measurement::ReadTestDataRecord(AppSettings.ProgramFolder, measurement::TestDataKey(kDate, no), &stored));
    for (size_t i = 0; i < measurement::kWbcChannels; ++i)
      ASSERT_EQ(stored.wbc[i], (first->wbc[i] + second->wbc[i]) / 2.0f) << "WBC " << i;
    for (size_t i = 0; i < measurement::kRbcChannels; ++i)
      ASSERT_EQ(stored.rbc[i], (first->rbc[i] + second->rbc[i]) / 2.0f) << "RBC " << i;
    for (size_t i = 0; i < measurement::kPltChannels; ++i)
      ASSERT_EQ(stored.plt[i], (first->plt[i] + second->plt[i]) / 2.0f) << "PLT " << i;

    // Every value is that of a count of the chosen pair, the indicator where expected.
    {
      measurement::RunInputs in = counts.Inputs(ref);
      in.counts[0] = *first;
      in.counts[1] = *second;
      measurement::HistogramBuffers h;
      CADOConn conn;
      measurement::XbQcState xb = measurement::LoadXbQcState(conn);
      ASSERT_EQ(measurement::ProcessRunResult(conn, in, h, xb).status, measurement::ZentilStatus::Computed);
    }
    static const char* const kColumns[20] = {"WBC", "LYMA", "MONA", "GRAA",  "LYMP",  "MONP", "GRAP",
                                             "RBC", "HGB",  "MCHC", "MCH",   "MCV",   "RDWCV", "RDWSD",
                                             "HCT", "PLT",  "MPV",  "PDW",  "PCT",   "PLCR"};
    for (int i = 0; i < 20; ++i) {
      const std::string column = kColumns[i];
      const int ch = column == "WBC" ? 0 : column == "RBC" ? 1 : column == "PLT" ? 2 : -1;
      const std::string plain = Scalar("select " + column + " from Person where SampleNo='" + ref + "'");
      ASSERT_NE(plain.substr(0, 1), "*");
      EXPECT_EQ(Scalar("select " + column + " from Person where SampleNo='" + no + "'"),
                (ch >= 0 && c.stars[ch] ? "*" : "") + plain)
          << column;
    }
    EXPECT_EQ(Scalar("select CountInputs is null from Person where SampleNo='" + no + "'"), "1");
    // Every other stored column is that of the count of the chosen pair: the marks taken off.
    Sql("update Person set WBC=ltrim(WBC,'*'), RBC=ltrim(RBC,'*'), PLT=ltrim(PLT,'*') where SampleNo='" + no + "'");
    ExpectSameRow(no, ref);
  }
}

// A count kept before the counts themselves were kept (its text has none) is still computed:
// from its raw record, the mean of counts 1 and 2, with the marks its text holds.
TEST_F(KeptRecomputeTest, ACountKeptWithoutItsCountsIsComputedFromItsRawRecord) {
  counts.Count("12", kAbsent);
  // The text as it was written then: no counts, no X-B place, one pair of HGB readings (the last
  // count's), and the marks of the count.
  {
    std::string text = Scalar("select CountInputs from Person where SampleNo='12'");
    text = text.substr(0, text.find(" xb="));
    const size_t hgb = text.find("hgb="), comma = text.find(',', hgb), blank = text.find(' ', hgb);
    ASSERT_LT(comma, blank);
    text.erase(hgb + 4, comma + 1 - (hgb + 4));
    text.replace(text.find("stars=000"), 9, "stars=010");
    Sql("update Person set CountInputs='" + text + "' where SampleNo='12'");
  }
  ASSERT_EQ(Scalar("select instr(CountInputs, 'c1=') from Person where SampleNo='12'"), "0");
  measurement::HistogramBuffers before;
  ASSERT_TRUE(measurement::ReadTestDataRecord(AppSettings.ProgramFolder, measurement::TestDataKey(kDate, "12"), &before));
  counts.Count("13", support::BuiltZentilPath());

  ASSERT_EQ(Recompute("12"), KeptRecompute::Recomputed);
  // The raw record stays the one the count wrote.
  measurement::HistogramBuffers after;
  ASSERT_TRUE(measurement::ReadTestDataRecord(AppSettings.ProgramFolder, measurement::TestDataKey(kDate, "12"), &after));
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  for (const char* column : {"WBC", "HGB", "PLT", "MCV"})
    EXPECT_EQ(Scalar(std::string("select ") + column + " from Person where SampleNo='12'"),
              Scalar(std::string("select ") + column + " from Person where SampleNo='13'"))
        << column;
  EXPECT_EQ(Scalar("select RBC from Person where SampleNo='12'"),
            "*" + Scalar("select RBC from Person where SampleNo='13'"));
  EXPECT_EQ(Scalar("select CountInputs is null from Person where SampleNo='12'"), "1");
  // Every other stored column is that of the count made with the library: the mark taken off.
  Sql("update Person set RBC=ltrim(RBC,'*') where SampleNo='12'");
  ExpectSameRow("12", "13");
}

TEST_F(KeptRecomputeTest, AUnitChangeBeforeTheComputationGivesTheRowOfACountMadeNow) {
  // Counted in g/dL and 10^4/uL, then HGB changed to g/L and PLT to 10^9/L.
  counts.Count("12", kAbsent);
  std::string now[20];
  for (int i = 0; i < 20; ++i) now[i] = kUnits[i];
  now[8] = "g/L";
  now[15] = "10^9/L";
  SetUnitsInForce(now);
  // What a count of the same input stores now, in the units, decimals and limits in force.
  counts.units = now;
  ASSERT_EQ(counts.Count("13", support::BuiltZentilPath()).status, measurement::ZentilStatus::Computed);

  ASSERT_EQ(Recompute("12"), KeptRecompute::Recomputed);
  ExpectSameRow("12", "13");
  EXPECT_EQ(Scalar("select HGBUnit || '|' || PLTUnit from Person where SampleNo='12'"), "g/L|10^9/L");
}

TEST_F(KeptRecomputeTest, AComputedKeptCountEntersXbQcAsTheCountWould) {
  Sql("delete from XBQCSet");
  Sql("insert into XBQCSet (SampleNum, IsOn, Q1, Q8, Q9, Q16) values (20, 1, 1, 1, 1, 1)");
  counts.Count("12", kAbsent);
  EXPECT_EQ(Scalar("select count(*) from XBQCRunResult"), "0");  // nothing computed yet
  // What a count of the same input adds.
  counts.Count("13", support::BuiltZentilPath());
  ASSERT_EQ(Scalar("select count(*) from XBQCRunResult"), "1");
  ASSERT_EQ(Recompute("12"), KeptRecompute::Recomputed);
  // Two rows alike in every column.
  EXPECT_EQ(Scalar("select count(*) from XBQCRunResult"), "2");
  EXPECT_EQ(Scalar("select count(*) from (select distinct * from XBQCRunResult)"), "1");
}

// X-B QC takes no more results of one run of the test screen than its number, and kept counts
// count against the run they were counted in, whenever they are computed: the places go in the
// order of the run's counts, computed or kept. Each run of the table is one screen's X-B state;
// its kept counts are computed afterwards, the last counted first.
TEST_F(KeptRecomputeTest, KeptCountsComputedLaterCountAgainstTheirRunsXbNumber) {
  Sql("delete from XBQCSet");
  Sql("insert into XBQCSet (SampleNum, IsOn, Q1, Q8, Q9, Q16) values (5, 1, 1, 1, 1, 1)");
  struct Case {
    const char* what;
    std::vector<std::string> runs;  // per run, its counts in order: c with the library, k kept
    int rowsAtCount, rowsComputed;  // X-B rows after counting, after computing the kept counts
    bool firstRefused = false;      // the store refuses the first sample's row: it takes no place
  } cases[] = {
      {"seven with the library", {"ccccccc"}, 5, 5},
      {"seven kept", {"kkkkkkk"}, 0, 5},
      {"two with the library, then five kept", {"cckkkkk"}, 2, 5},
      {"two kept, then five with the library", {"kkccccc"}, 3, 5},
      {"two runs of four kept", {"kkkk", "kkkk"}, 0, 8},
      {"six kept, the first not stored", {"kkkkkk"}, 0, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sql("delete from Person");
    Sql("delete from XBQCRunResult");
    Sql("drop trigger if exists RefuseFirst");
    if (c.firstRefused)
      Sql("create trigger RefuseFirst before insert on Person when new.SampleNo='1' begin "
          "select raise(abort, 'refused'); end");
    int n = 1;
    std::vector<std::string> kept;
    for (const std::string& run : c.runs) {
      CADOConn conn;
      measurement::XbQcState xb = measurement::LoadXbQcState(conn);  // the screen opens
      for (char count : run) {
        const std::string no = std::to_string(n++);
        measurement::SetZentilLibraryPath(count == 'k' ? kAbsent : support::BuiltZentilPath());
        measurement::RunInputs in = counts.Inputs(no);
        const bool refused = c.firstRefused && no == "1";
        ASSERT_EQ(measurement::ProcessRunResult(conn, in, counts.last, xb).Stored(), !refused);
        if (count == 'k' && !refused) kept.push_back(no);
      }
    }
    EXPECT_EQ(Scalar("select count(*) from XBQCRunResult"), std::to_string(c.rowsAtCount));
    measurement::SetZentilLibraryPath(support::BuiltZentilPath());
    for (auto no = kept.rbegin(); no != kept.rend(); ++no) ASSERT_EQ(Recompute(*no), KeptRecompute::Recomputed);
    EXPECT_EQ(Scalar("select count(*) from XBQCRunResult"), std::to_string(c.rowsComputed));
    // The same counts: every row alike.
    EXPECT_EQ(Scalar("select count(*) from (select distinct * from XBQCRunResult)"), "1");
  }
  Sql("drop trigger if exists RefuseFirst");
}

// A result that turns out incomplete takes no X-B place, also when it was kept and is computed
// later: the place goes to the next complete result of the run, as in a run with the library.
// Each run of the table has X-B QC take 5 results; its counts are made one second apart, a
// blood of WBC 0.02 (whose differential cannot be reported) at the incomplete ones. The cases
// X-B takes are the first five complete counts of the run, worked out by hand.
TEST_F(KeptRecomputeTest, AKeptCountThatTurnsOutIncompleteTakesNoXbPlace) {
  Sql("delete from XBQCSet");
  Sql("insert into XBQCSet (SampleNum, IsOn, Q1, Q8, Q9, Q16) values (5, 1, 1, 1, 1, 1)");
  boardsim::BloodProfile lowWbc = boardsim::ProfileData(boardsim::Profile::Normal);
  lowWbc.wbc = 0.02f;
  struct Case {
    const char* what;
    std::string run;                // its counts in order: c with the library, k kept
    std::vector<int> incomplete;    // the counts of the blood with WBC 0.02
    bool lastFirst;                 // the kept counts computed the last counted first
    std::vector<int> xb;            // the counts X-B QC takes
  } cases[] = {
      {"six with the library, the second incomplete", "cccccc", {1}, false, {0, 2, 3, 4, 5}},
      {"the same six kept, computed in their order", "kkkkkk", {1}, false, {0, 2, 3, 4, 5}},
      {"the same six kept, computed the last first", "kkkkkk", {1}, true, {0, 2, 3, 4, 5}},
      {"one with the library, then five kept", "ckkkkk", {1}, true, {0, 2, 3, 4, 5}},
      {"seven kept: the seventh finds the places taken", "kkkkkkk", {1}, true, {0, 2, 3, 4, 5}},
      {"eight with the library, the second and fourth incomplete", "cccccccc", {1, 3}, false, {0, 2, 4, 5, 6}},
      {"eight kept, the second and fourth incomplete", "kkkkkkkk", {1, 3}, true, {0, 2, 4, 5, 6}},
      {"eight kept, the second and fourth incomplete, in order", "kkkkkkkk", {1, 3}, false, {0, 2, 4, 5, 6}},
  };
  // The counts that are complete are alike: X-B rows alike in every column but the time.
  std::string withLibrary;  // that row as the first run stored it
  const std::string dump = "select group_concat(row, ' ') from (select distinct " +
                           Scalar("select group_concat('quote(' || name || ')', ' || ''/'' || ') from "
                                  "pragma_table_info('XBQCRunResult') where name <> 'TestTime'") +
                           " as row from XBQCRunResult)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sql("delete from Person");
    Sql("delete from XBQCRunResult");
    std::vector<std::string> kept;
    {
      CADOConn conn;
      measurement::XbQcState xb = measurement::LoadXbQcState(conn);  // the screen opens
      for (size_t i = 0; i < c.run.size(); ++i) {
        sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, static_cast<int>(i), 0, 3});
        const bool incomplete = std::find(c.incomplete.begin(), c.incomplete.end(), static_cast<int>(i)) != c.incomplete.end();
        counts.blood = incomplete ? &lowWbc : &boardsim::ProfileData(boardsim::Profile::Normal);
        measurement::SetZentilLibraryPath(c.run[i] == 'k' ? kAbsent : support::BuiltZentilPath());
        measurement::RunInputs in = counts.Inputs(std::to_string(i + 1));
        const measurement::RunResult r = measurement::ProcessRunResult(conn, in, counts.last, xb);
        ASSERT_TRUE(r.Stored());
        if (c.run[i] == 'c') ASSERT_EQ(r.values.incomplete, incomplete) << i;
        if (c.run[i] == 'k') kept.push_back(std::to_string(i + 1));
      }
    }
    counts.blood = &boardsim::ProfileData(boardsim::Profile::Normal);
    measurement::SetZentilLibraryPath(support::BuiltZentilPath());
    if (c.lastFirst) std::reverse(kept.begin(), kept.end());
    for (const std::string& no : kept) ASSERT_EQ(Recompute(no), KeptRecompute::Recomputed) << no;
    // The incomplete ones are stored as the library run stores them: no differential.
    for (int i : c.incomplete)
      EXPECT_EQ(Scalar("select LYMA || '|' || MONA || '|' || LYMP from Person where SampleNo='" + std::to_string(i + 1) +
                       "'"),
                "- - -|- - -|- - -");
    std::string times;
    for (int i : c.xb) times += (times.empty() ? "" : ",") + ("08:15:0" + std::to_string(i));
    EXPECT_EQ(Scalar("select group_concat(TestTime, ',') from (select TestTime from XBQCRunResult order by TestTime)"),
              times);
    // Every other column of the rows as the run with the library stored them.
    if (withLibrary.empty()) withLibrary = Scalar(dump);
    else EXPECT_EQ(Scalar(dump), withLibrary);
  }
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
}

TEST_F(KeptRecomputeTest, TheViewTellsAComputationThatFails) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"the raw record is gone",
       [] {
         std::remove((AppSettings.ProgramFolder + "TD.dat").c_str());
         std::remove((AppSettings.ProgramFolder + "TDI.dat").c_str());
       },
       "The sample's raw data are missing: its result cannot be computed"},
      {"the store refuses the row",
       [this] { Sql("create trigger NoUpdate before update on Person begin select raise(abort, 'refused'); end"); },
       "The computed result could not be saved; the sample stays uncomputed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    Sql("drop trigger if exists NoUpdate");
    counts.Count("12", kAbsent);
    c.spoil();
    const std::string before = Scalar("select WBC || HGB || CountInputs from Person");
    measurement::SetZentilLibraryPath(support::BuiltZentilPath());
    OpenAndCloseView("12");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), c.told);
    EXPECT_EQ(Scalar("select WBC || HGB || CountInputs from Person"), before);
  }
  Sql("drop trigger if exists NoUpdate");
}

TEST_F(KeptRecomputeTest, TheViewSaysAComputedKeptCountWasNotPrintedOrSent) {
  struct Case {
    int printInstant, sendInstant;
    bool told;
  } cases[] = {{1, 1, true}, {1, 0, true}, {0, 1, true}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.printInstant) + std::to_string(c.sendInstant));
    Sql("delete from Person");
    Sql("update SysSetting set PrintInstant=" + std::to_string(c.printInstant) +
        ", IsTransInstant=" + std::to_string(c.sendInstant));
    counts.Count("12", kAbsent);
    measurement::SetZentilLibraryPath(support::BuiltZentilPath());
    OpenAndCloseView("12");
    EXPECT_EQ(Scalar("select CountInputs is null from Person"), "1");  // computed
    EXPECT_EQ(boxes, c.told ? std::vector<std::string>{"The result is computed now; it was not printed or sent: "
                                                      "print it here or send it from the results list"}
                            : std::vector<std::string>{});
  }
}

namespace {

// What the rule makes of three counts with the library's quick values q[channel][count - 1]:
// whether the third count is taken, the final histograms (the pairs combined in the order
// (3,2), (3,1), (1,2) on the buffers that hold count 3), the disagreement indicators, and the
// count whose HGB readings the result takes (the last count made).
struct ByTheRule {
  bool third = false;
  bool stars[3] = {false, false, false};
  int hgbCount = 2;
  measurement::HistogramBuffers h;
  int pair[3][2] = {{1, 2}, {1, 2}, {1, 2}};  // the last pair combined in each channel
};
ByTheRule ApplyTheRule(const float q[3][3], const measurement::CountHistograms c[3]) {
  ByTheRule out;
  for (int ch = 0; ch < 3; ++ch) out.third = out.third || RuleSaysDisagree(ch, q[ch][0], q[ch][1]);
  out.hgbCount = out.third ? 3 : 2;
  auto bins = [](const measurement::CountHistograms& k, int ch, size_t i) {
    return static_cast<float>(ch == 0 ? k.wbc[i] : ch == 1 ? k.rbc[i] : k.plt[i]);
  };
  static const int kBase[3][3] = {{2, 1, 1}, {2, 1, 2}, {3, 1, 1}};  // base count per channel and pair
  for (int ch = 0; ch < 3; ++ch) {
    const size_t n = ch == 2 ? measurement::kPltChannels : 256;
    float* buf = ch == 0 ? out.h.wbc : ch == 1 ? out.h.rbc : out.h.plt;
    for (size_t i = 0; i < n; ++i) buf[i] = bins(c[out.third ? 2 : 1], ch, i);
    if (!out.third) {
      for (size_t i = 0; i < n; ++i) buf[i] = (bins(c[0], ch, i) + bins(c[1], ch, i)) * 0.5f;
      continue;
    }
    const float q1 = q[ch][0], q2 = q[ch][1], q3 = q[ch][2];
    const float d32 = std::fabs(q3 - q2), d31 = std::fabs(q3 - q1), d21 = std::fabs(q2 - q1);
    const float m = std::min(d32, std::min(d31, d21));
    if (d32 == m) {
      out.stars[ch] = out.stars[ch] || RuleSaysApart(ch, q2, q3, q[ch][kBase[ch][0] - 1]);
      for (size_t i = 0; i < n; ++i) buf[i] = (bins(c[1], ch, i) + buf[i]) * 0.5f;
      out.pair[ch][0] = 2, out.pair[ch][1] = 3;
    }
    if (d31 == m) {
      out.stars[ch] = out.stars[ch] || RuleSaysApart(ch, q1, q3, q[ch][kBase[ch][1] - 1]);
      for (size_t i = 0; i < n; ++i) buf[i] = (bins(c[0], ch, i) + buf[i]) * 0.5f;
      out.pair[ch][0] = 1, out.pair[ch][1] = 3;
    }
    if (d21 == m) {
      out.stars[ch] = out.stars[ch] || RuleSaysApart(ch, q1, q2, q[ch][kBase[ch][2] - 1]);
      for (size_t i = 0; i < n; ++i) buf[i] = (bins(c[0], ch, i) + bins(c[1], ch, i)) * 0.5f;
      out.pair[ch][0] = 1, out.pair[ch][1] = 2;
    }
  }
  return out;
}

// The normal blood as the board counts it without noise, each channel's bins scaled.
measurement::CountHistograms Blood(double wbc, double rbc, double plt) {
  const boardsim::CountData d =
      boardsim::GenerateCount(boardsim::ProfileData(boardsim::Profile::Normal), 6.0f, true, 1, false);
  measurement::CountHistograms c;
  auto put = [](uint16_t v, double s) { return static_cast<uint16_t>(v * s + 0.5); };
  for (size_t i = 0; i < measurement::kWbcChannels; ++i) c.wbc[i] = put(d.wbc[i], wbc);
  for (size_t i = 0; i < measurement::kRbcChannels; ++i) c.rbc[i] = put(d.rbc[i], rbc);
  for (size_t i = 0; i < measurement::kPltChannels; ++i) c.plt[i] = put(d.plt[i], plt);
  return c;
}

double Events(const uint16_t* bins, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += bins[i];
  return sum;
}

}  // namespace

// The rule's own worked examples (first two counts, and after a third count the pair bases WBC
// c2/c1/c1, RBC c2/c1/c2, PLT c3/c1/c1 for the pairs (2,3), (1,3), (1,2)), so that the rule
// written out above is the rule and not a likeness of it; and over the whole range it judges
// as the count does.
TEST(KeptCountRule, TheRuleWrittenOutGivesTheRulesOwnExamples) {
  struct Case {
    int channel;
    float a, b, base;
    bool apart;
  } cases[] = {
      {0, 5.00f, 5.39f, 5.00f, false}, {0, 5.00f, 5.40f, 5.00f, true},   {0, 1.00f, 1.15f, 1.00f, false},
      {0, 5.0f, 5.3f, 5.0f, false},    {0, 2.0f, 2.2f, 2.0f, true},      {1, 4.50f, 4.86f, 4.50f, true},
      {2, 15, 41, 15, true},           {2, 15, 40, 15, false},           {2, 30, 41, 30, true},
      {2, 30, 40, 30, false},          {2, 80, 96, 80, true},            {2, 200, 170, 200, true},
      {2, 200, 171, 200, false},       {2, 100, 100.5f, 100, false},     {2, 200, 240, 240, true},
      {2, 15, 45, 15, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RuleSaysApart(c.channel, c.a, c.b, c.base), c.apart) << c.channel << ": " << c.a << ", " << c.b;

  // And the count's own checks give what it gives over the whole range: first values across every
  // PLT level and the WBC and RBC scales, the others 30 % either side in steps of 0.1 %, for the
  // first two counts and for each pair after a third count.
  static const int kBase[3][3] = {{2, 1, 1}, {2, 1, 2}, {3, 1, 1}};
  int differ = 0;
  std::string first;
  for (int ch = 0; ch < 3; ++ch)
    for (float c1 : {0.3f, 1.0f, 2.4f, 4.7f, 7.35f, 12.0f, 18.0f, 20.0f, 26.0f, 45.0f, 50.0f, 80.0f, 100.0f, 225.0f, 600.0f})
      for (int step = -300; step <= 300; ++step) {
        const float c2 = c1 * (1.0f + step / 1000.0f), c3 = c1 * (1.0f - step / 2000.0f);
        measurement::QuickValues q;
        measurement::RecordCount(q, 1, c1, c1, c1, true);
        measurement::RecordCount(q, 2, c2, c2, c2, true);
        measurement::RecordCount(q, 3, c3, c3, c3, true);
        const float v[3] = {c1, c2, c3};
        bool same = RuleSaysDisagree(ch, c1, c2) == measurement::FirstCountsDisagree(ch, c1, c2);
        const int pairs[3][2] = {{1, 2}, {0, 2}, {0, 1}};  // (2,3), (1,3), (1,2) as indices
        for (int p = 0; p < 3; ++p)
          same = same && RuleSaysApart(ch, v[pairs[p][0]], v[pairs[p][1]], v[kBase[ch][p] - 1]) ==
                             measurement::PairDisagrees(ch, p, q);
        if (!same && differ++ == 0) first = std::to_string(ch) + ": " + std::to_string(c1) + ", " + std::to_string(c2);
      }
  EXPECT_EQ(differ, 0) << "first at channel " << first;
}

// Counts whose board events differ a little less than the rule's limits, while the library's
// values (coincidence correction, debris below the lines, the PLT scaling) differ more: kept
// without the library, every such sample takes its third count, and once computed its row is
// the row the same three counts give with the library: the pair, the indicators and the HGB
// readings the rule chooses, worked out above from the rule and the library's quick values. So
// is the row of the same counts when the library is back for the third count only. Each count's
// HGB readings differ, so the HGB shows which count the result took it from.
TEST_F(KeptRecomputeTest, AKeptCountComputedLaterStoresWhatTheLibraryGivesTheSameCounts) {
  using measurement::CountHistograms;
  const measurement::HgbReadings hgb[3] = {{3400, 2300}, {3400, 2240}, {3400, 2160}};
  struct Case {
    std::string what;
    double count2[3];   // WBC, RBC and PLT bins of count 2 against count 1
    double count3[3];
    // Worked out by hand (the sweep below leaves them to the rule): the board's events of counts 1
    // and 2 differ by less than 8 % (PLT 15 %); the rule takes a third count on the library's values.
    std::optional<bool> eventsWithin, third;
  };
  std::vector<Case> cases = {
      // RBC 4.70 then 5.08 (8.1 %) from events 7.5 % apart; count 3 agrees with count 1, or with 2.
      {"RBC events 7.5 % up, count 3 as count 1", {1, 1.075, 1}, {1, 1, 1}, true, true},
      {"RBC events 7.5 % up, count 3 as count 2", {1, 1.075, 1}, {1, 1.075, 1}, true, true},
      // RBC events 7.9 % down: 8.5 % down.
      {"RBC events 7.9 % down, count 3 as count 1", {1, 0.92, 1}, {1, 1, 1}, true, true},
      // RBC events 8.4 % up: 5.13; count 3 further up (5.59): counts 1 and 2 are closest, and apart.
      {"RBC events 8.4 % up, count 3 as count 1", {1, 1.084, 1}, {1, 1, 1}, false, true},
      {"RBC events 8.4 % up, count 3 further up", {1, 1.084, 1}, {1, 1.175, 1}, false, true},
      // WBC 7.35 then 7.95 (8.1 %) from events 7.9 % apart.
      {"WBC events 7.9 % up, count 3 as count 2", {1.082, 1, 1}, {1.082, 1, 1}, true, true},
      // PLT 225 then 190 (15.7 % down) or 261 (15.7 % up) from events 14.8 % apart.
      {"PLT events 14.8 % down, count 3 as count 1", {1, 1, 0.835}, {1, 1, 1}, true, true},
      {"PLT events 14.8 % up, count 3 as count 2", {1, 1, 1.16}, {1, 1, 1.16}, true, true},
      // PLT 225 then 192 (14.8 % down) from events 14 % apart: counts 1 and 2 agree; the third
      // count, of another blood, is not used, nor its HGB.
      {"PLT events 14 % down, count 3 another blood", {1, 1, 0.846}, {1.3, 1.3, 1.3}, true, false},
      {"RBC events 3 % up, count 3 another blood", {1, 1.03, 1}, {1.3, 1.3, 1.3}, true, false},
  };
  // Across each edge of the band in steps of half a percent, up and down, count 3 as count 1.
  const struct {
    int channel;
    double from, to;
  } edges[] = {{0, 0.91, 0.93}, {0, 1.07, 1.09}, {1, 0.91, 0.93}, {1, 1.065, 1.09}, {2, 0.83, 0.85}, {2, 1.14, 1.17}};
  for (const auto& e : edges)
    for (double scale = e.from; scale <= e.to + 1e-9; scale += 0.005) {
      Case c{"channel " + std::to_string(e.channel) + " bins x " + std::to_string(scale), {1, 1, 1}, {1, 1, 1}, {}, {}};
      c.count2[e.channel] = scale;
      cases.push_back(c);
    }
  const std::string library = support::BuiltZentilPath();
  int n = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = std::to_string(n++), withLibrary = std::to_string(n++), ref = std::to_string(n++),
                      backAtThird = std::to_string(n++);
    const CountHistograms counts3[3] = {Blood(1, 1, 1), Blood(c.count2[0], c.count2[1], c.count2[2]),
                                        Blood(c.count3[0], c.count3[1], c.count3[2])};
    // Each count as the board sends it, with its own HGB readings.
    auto inputsOf = [&](const std::string& no, int lastCount) {
      measurement::RunInputs in = counts.Inputs(no);
      for (int k = 0; k < 2; ++k) {
        in.counts[k] = counts3[k];
        in.hgb[k] = hgb[k];
      }
      in.count.hgbBlank = &hgb[lastCount - 1].blank;
      in.count.hgbSample = &hgb[lastCount - 1].sample;
      return in;
    };
    auto store = [&](measurement::RunInputs& in, const CountHistograms& last) {
      measurement::HistogramBuffers h = BuffersOf(last);
      CADOConn conn;
      measurement::XbQcState xb = measurement::LoadXbQcState(conn);
      return measurement::ProcessRunResult(conn, in, h, xb);
    };

    // The library's quick values of each count, and what the rule makes of them.
    measurement::SetZentilLibraryPath(library);
    float q[3][3];
    for (int k = 0; k < 3; ++k) {
      const measurement::RunInputs in = inputsOf("0", 1);
      const measurement::CountValues v = measurement::ComputeCountValues(in.count, BuffersOf(counts3[k]));
      ASSERT_EQ(v.status, measurement::ZentilStatus::Computed);
      q[0][k] = v.wbc, q[1][k] = v.rbc, q[2][k] = v.plt;
    }
    const ByTheRule rule = ApplyTheRule(q, counts3);
    if (c.third) ASSERT_EQ(rule.third, *c.third) << "WBC " << q[0][0] << " " << q[0][1] << ", RBC " << q[1][0] << " " << q[1][1]
                                   << ", PLT " << q[2][0] << " " << q[2][1];
    // The board's events, against the limits a rule on them would take (8 %, PLT 15 %).
    bool within = true;
    for (int ch = 0; ch < 3; ++ch) {
      const size_t bins = ch == 2 ? measurement::kPltChannels : 256;
      const uint16_t* b1 = ch == 0 ? counts3[0].wbc : ch == 1 ? counts3[0].rbc : counts3[0].plt;
      const uint16_t* b2 = ch == 0 ? counts3[1].wbc : ch == 1 ? counts3[1].rbc : counts3[1].plt;
      within = within && std::fabs(Events(b2, bins) / Events(b1, bins) - 1) < (ch == 2 ? 0.15 : 0.08);
    }
    if (c.eventsWithin) EXPECT_EQ(within, *c.eventsWithin);

    // Kept: without the library the cycle marks every channel and takes the third count.
    measurement::SetZentilLibraryPath(kAbsent);
    {
      measurement::RunInputs in = inputsOf(kept, 3);
      for (int k = 1; k <= 2; ++k) measurement::RecordCount(in.quick, k, -100000.0f, -100000.0f, -100000.0f, false);
      ASSERT_TRUE(measurement::CheckFirstTwoCounts(in.quick).any());
      in.thirdCount = true;
      const measurement::RunResult r = store(in, counts3[2]);
      ASSERT_EQ(r.status, measurement::ZentilStatus::LibraryMissing);
      ASSERT_TRUE(r.Stored());
    }
    measurement::SetZentilLibraryPath(library);
    ASSERT_EQ(Recompute(kept), KeptRecompute::Recomputed);

    // The library missing for counts 1 and 2 and back for the third: judged at once, by the rule.
    {
      measurement::RunInputs in = inputsOf(backAtThird, 3);
      for (int k = 1; k <= 2; ++k) measurement::RecordCount(in.quick, k, -100000.0f, -100000.0f, -100000.0f, false);
      in.thirdCount = true;
      const measurement::RunResult r = store(in, counts3[2]);
      ASSERT_EQ(r.status, measurement::ZentilStatus::Computed);
      ASSERT_EQ(Scalar("select CountInputs is null from Person where SampleNo='" + backAtThird + "'"), "1");
    }

    // The same counts with the library: a third count only when the rule takes one.
    {
      measurement::RunInputs in = inputsOf(withLibrary, rule.third ? 3 : 2);
      for (int k = 0; k < 2; ++k) measurement::RecordCount(in.quick, k + 1, q[0][k], q[1][k], q[2][k], true);
      in.thirdCount = rule.third;
      ASSERT_EQ(store(in, counts3[rule.third ? 2 : 1]).status, measurement::ZentilStatus::Computed);
    }

    // The row the rule's choice gives: two counts made of the chosen pair of each channel, with
    // the HGB readings of the last count made, and the rule's indicators.
    {
      measurement::RunInputs in = inputsOf(ref, rule.hgbCount);
      for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 2; ++k) {
          const CountHistograms& from = counts3[rule.pair[ch][k] - 1];
          CountHistograms& to = in.counts[k];
          if (ch == 0) std::memcpy(to.wbc, from.wbc, sizeof to.wbc);
          if (ch == 1) std::memcpy(to.rbc, from.rbc, sizeof to.rbc);
          if (ch == 2) std::memcpy(to.plt, from.plt, sizeof to.plt);
        }
      ASSERT_EQ(store(in, in.counts[1]).status, measurement::ZentilStatus::Computed);
    }
    // The histograms each row stores are those the rule makes, bin by bin.
    for (const std::string& no : {kept, withLibrary, ref, backAtThird}) {
      measurement::HistogramBuffers stored;
      ASSERT_TRUE(measurement::ReadTestDataRecord(AppSettings.ProgramFolder, measurement::TestDataKey(kDate, no), &stored));
      EXPECT_EQ(std::memcmp(&stored, &rule.h, sizeof stored), 0) << no;
    }
    const char* const starred[3] = {"WBC", "RBC", "PLT"};
    for (int ch = 0; ch < 3; ++ch) {
      const std::string plain = Scalar(std::string("select ") + starred[ch] + " from Person where SampleNo='" + ref + "'");
      ASSERT_NE(plain.substr(0, 1), "*");
      for (const std::string& no : {kept, withLibrary, backAtThird})
        EXPECT_EQ(Scalar(std::string("select ") + starred[ch] + " from Person where SampleNo='" + no + "'"),
                  (rule.stars[ch] ? "*" : "") + plain)
            << starred[ch] << " of " << no;
    }
    // Every other column: the kept row and the library's are one row, and with the indicators
    // taken off, the row of the rule's choice.
    ExpectSameRow(kept, withLibrary);
    ExpectSameRow(backAtThird, withLibrary);
    for (const std::string& no : {kept, withLibrary, backAtThird})
      Sql("update Person set WBC=ltrim(WBC,'*'), RBC=ltrim(RBC,'*'), PLT=ltrim(PLT,'*') where SampleNo='" + no + "'");
    for (const std::string& no : {kept, withLibrary, backAtThird}) ExpectSameRow(no, ref);
  }
}
