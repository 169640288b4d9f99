// Automatic calibration over the board simulator with the test clock: runs of a calibrator in
// each blood mode with the statistics and the saved factors checked against a computation of
// their own here, the next sample count on the test screen showing the new factors, and the
// count cycle's refusals, third count and time-out; with the QC run screen, the runs kept behind
// a box left standing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "calibration/calib_auto.h"
#include "controls/message_box_dlg.h"
#include "analyzer/command_catalogue.h"
#include "analyzer/reagent.h"
#include "tests/support/board_took.h"
#include "tests/support/io_faults.h"
#include "tests/support/rinse_finished_key.h"
#include "analyzer/sequences/process_values.h"
#include "core/app_settings.h"
#include <chrono>
#include <thread>
#include "platform/ui/app.h"
#include "core/screen_registry.h"
#include "core/value_format.h"
#include "measurement/screen/board_reports.h"
#include "measurement/screen/sample_test_screen.h"
#include "measurement/zentil_call.h"
#include "platform/ui/message_box.h"
#include "qc/lj_qc_run.h"
#include "screen_fixture.h"
#include "tools/boardsim/settable_profile.h"
#include "tests/support/store_error_box.h"

using namespace calibration;

namespace {

const char* const kItems[5] = {"WBC", "RBC", "HGB", "MCV", "PLT"};

class AutoCalibration : public TestScreenTest {
 protected:
  void SetUp() override {
    TestScreenTest::SetUp();
    AppSettings.UserLevel = 2;
  }
  void AddBatch(const std::string& no, int bloodType, const double targets[5], const int selected[5] = nullptr) {
    const int all[5] = {1, 1, 1, 1, 1};
    const int* s = selected ? selected : all;
    Sql(StrPrintf("insert into AutoCalibration(BatchNo,ExpDate,BloodType,WBC,RBC,HGB,MCV,PLT,C1,C2,C3,C4,C5) "
                  "values('%s','2099-12-31',%d,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d,%d,%d,%d)",
                  no.c_str(), bloodType, targets[0], targets[1], targets[2], targets[3], targets[4], s[0], s[1], s[2],
                  s[3], s[4]));
  }
  static bool WaitReady(ui::TestDriver& s, CCalibAuto& screen) {
    return s.RunUntil([&] { return screen.Cycle().ready() && !screen.Busy(); }, 5000);
  }
  // Presses the count key and waits for the run row and the end of the test.
  bool RunOne(ui::TestDriver& s, CCalibAuto& screen) {
    int before = 0;
    s.RunUntil([&] {
      before = screen.RunCount();
      return true;
    });
    sim.PressCountKey();
    return s.RunUntil([&] { return screen.RunCount() > before && !screen.Busy(); }, 15000);
  }
  static std::string Cell(ui::TestDriver& s, CGridCtrl& g, int r, int c) {
    std::string t;
    s.RunUntil([&] {
      t = g.GetItemText(r, c);
      return true;
    });
    return t;
  }
  static void Load(ui::TestDriver& s, CCalibAuto& screen, const std::string& no) {
    s.RunUntil([&] {
      screen.LoadBatch(no);
      return true;
    });
  }
  static void Leave(ui::TestDriver& s, CCalibAuto& screen) {
    s.Press(ui::IDCANCEL);
    s.Advance(600);
    s.RunUntil([&] { return screen.IsEnded(); }, 3000);
  }
  static boardsim::BloodProfile Calibrator(float wbc, float rbc, float hgb, float mcv, float plt) {
    boardsim::BloodProfile p = boardsim::CalibratorProfile();
    p.wbc = wbc;
    p.rbc = rbc;
    p.hgb = hgb;
    p.mcv = mcv;
    p.plt = plt;
    return p;
  }
  std::string Coef(int bt, const std::string& col) {
    return Scalar("select " + col + " from CalibrationCoef where BloodType=" + std::to_string(bt));
  }
};

// Mean, SD (n - 1) and CV of a column, worked out here in double precision.
struct Hand {
  double mean = 0, sd = 0, cv = 0;
};
Hand Work(const std::vector<double>& v) {
  Hand h;
  h.mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  double sq = 0;
  for (double x : v) sq += (x - h.mean) * (x - h.mean);
  h.sd = v.size() > 1 ? std::sqrt(sq / (v.size() - 1)) : 0.0;
  h.cv = h.sd / h.mean * 100.0;
  return h;
}

TEST_F(AutoCalibration, RunsInEachBloodModeGiveTheStatisticsAndTheSavedFactors) {
  const double targets[5] = {7.50, 4.70, 140.0, 91.0, 230.0};
  // Three runs of a calibrator whose counts move a little from run to run.
  const boardsim::BloodProfile runs[3] = {Calibrator(7.0f, 4.40f, 130.0f, 88.0f, 210.0f),
                                          Calibrator(7.2f, 4.50f, 135.0f, 88.0f, 220.0f),
                                          Calibrator(7.4f, 4.60f, 140.0f, 88.0f, 230.0f)};
  const char* const startCommand[3] = {"AA 01", "AA 03", "AA 02"};
  for (int bt = 0; bt < 3; ++bt) {
    SCOPED_TRACE(bt);
    const std::string batch = "CAL" + std::to_string(bt);
    AddBatch(batch, bt, targets);
    const size_t framesBefore = sim.Received().size();
    CCalibAuto screen;
    std::string cells[3][5], result[4][5], boxes;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      ASSERT_TRUE(WaitReady(s, screen));
      Load(s, screen, batch);
      for (int r = 0; r < 3; ++r) {
        sim.SetCustomProfile(runs[r]);
        ASSERT_TRUE(RunOne(s, screen)) << "run " << r;
      }
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) cells[r][c] = Cell(s, screen.RunGrid(), r + 2, c + 1);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) result[r][c] = Cell(s, screen.ResultGrid(), r + 1, c + 1);
      EXPECT_EQ(Cell(s, screen.RunGrid(), 4, 0), "3");
      EXPECT_EQ(Cell(s, screen.RunGrid(), 1, 1), "7.50");
      EXPECT_EQ(Cell(s, screen.ResultGrid(), 0, 1), "1.00");  // OLD COEF. at Engineer level
      Shot("calib_auto_" + std::to_string(bt));
      s.Press(IDC_CA_SAVE);
      boxes += s.MessageBoxText() + "|";
      s.AnswerMessageBox(ui::IDOK);
      boxes += s.MessageBoxText() + "|";
      s.AnswerMessageBox(ui::IDOK);
      Leave(s, screen);
    }));
    EXPECT_EQ(boxes, "Save new calibration coefficients?|Calibration data saved!|");
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(kItems[c]);
      std::vector<double> v;
      for (int r = 0; r < 3; ++r) {
        ASSERT_NE(cells[r][c], "-----");
        v.push_back(std::stod(cells[r][c]));
      }
      // The runs are the calibrator's values, uncalibrated.
      const float profile[5] = {runs[0].wbc, runs[0].rbc, runs[0].hgb, runs[0].mcv, runs[0].plt};
      EXPECT_NEAR(v[0], profile[c], profile[c] * 0.06);
      const Hand h = Work(v);
      const double ratio = targets[c] / h.mean;
      EXPECT_NEAR(std::stod(result[0][c]), h.mean, 0.0051);
      EXPECT_NEAR(std::stod(result[1][c]), h.sd, 0.0051);
      EXPECT_NEAR(std::stod(result[2][c]), h.cv, 0.051);
      EXPECT_NEAR(std::stod(result[3][c]), ratio, 0.0051);
      // The stored factor is the ratio with two decimals, dated today; the percents stay.
      EXPECT_NEAR(std::stod(Coef(bt, kItems[c])), std::round(ratio * 100) / 100, 0.0051);
      EXPECT_EQ(Coef(bt, std::string(kItems[c]) + "_CT"), Today());
      EXPECT_EQ(std::stod(Coef(bt, std::string(kItems[c]) + "_D")), 100.0);
    }
    EXPECT_NEAR(std::stod(Coef(bt, "MPV")), 1.0, 1e-6);
    EXPECT_EQ(Coef(bt, "MPV_CT"), "2009-03-01");
    EXPECT_EQ(Scalar("select count(*) from SysLog where Event='Auto calibration' and Result='New coefficient saved'"),
              std::to_string(bt + 1));
    // Each test was started in the batch's blood mode and made of two counts.
    std::vector<std::string> rx = Received();
    rx.erase(rx.begin(), rx.begin() + static_cast<long>(framesBefore));
    EXPECT_EQ(std::count(rx.begin(), rx.end(), startCommand[bt]), 3);
    EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 00"), 3);
    EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 11"), 3);
    EXPECT_EQ(rx.front(), "AA 90");
    EXPECT_EQ(rx.back(), "AA 91");
  }
}

TEST_F(AutoCalibration, TheNextSampleCountShowsTheNewFactors) {
  const boardsim::BloodProfile cal = Calibrator(7.2f, 4.5f, 135.0f, 88.0f, 220.0f);
  sim.SetCustomProfile(cal);
  const double targets[5] = {7.80, 4.30, 145.0, 92.0, 200.0};
  AddBatch("CALX", 0, targets);
  CCalibAuto screen;
  double run[5] = {};
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALX");
    ASSERT_TRUE(RunOne(s, screen));
    for (int c = 0; c < 5; ++c) run[c] = std::stod(Cell(s, screen.RunGrid(), 2, c + 1));
    // The blank reading of the run header is the one the other counts use.
    uint16_t boardBlank = 0;
    sim.WithModel([&](boardsim::BoardModel& m) { boardBlank = m.lastCount().hgbBlank; });
    EXPECT_EQ(analyzer::RunHeaderValue, boardBlank);
    s.Press(IDC_CA_SAVE);
    s.AnswerMessageBox(ui::IDOK);
    s.AnswerMessageBox(ui::IDOK);
    Leave(s, screen);
  }));
  double factor[5];
  for (int c = 0; c < 5; ++c) {
    factor[c] = std::round(targets[c] / run[c] * 100) / 100;
    EXPECT_NEAR(std::stod(Coef(0, kItems[c])), factor[c], 0.0051) << kItems[c];
    factor[c] = std::stod(Coef(0, kItems[c]));
  }
  ASSERT_NE(factor[0], 1.0);

  // The same calibrator counted as a sample: its values carry the factors just saved.
  measurement::CSampleTest sample(nullptr);
  ASSERT_TRUE(d.RunScript([&] { sample.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(s.RunUntil([&] { return sample.ready() && sample.cycle().sampleMode(); }, 5000));
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return sample.hasResult() >= 1 && sample.ready(); }, 15000));
    if (s.MessageBox()) s.AnswerMessageBox(ui::IDOK);
    s.Press(measurement::IDC_EXIT);
    s.Advance(1600);
    s.RunUntil([&] { return sample.IsEnded(); }, 3000);
  }));
  ASSERT_NE(sample.lastResult(), nullptr);
  const float* shown = sample.lastResult()->values.values;
  const int screenIndex[5] = {0, 7, 8, 10, 15};
  // The run was shown with two decimals; the sample with its unit's decimals (at most 1 for
  // HGB, MCV and PLT of a new data store).
  const double tolerance[5] = {0.015, 0.015, 1.0, 1.0, 1.5};
  for (int c = 0; c < 5; ++c)
    EXPECT_NEAR(shown[screenIndex[c]], run[c] * factor[c], tolerance[c]) << kItems[c];
  EXPECT_GT(shown[0], run[0] + 0.2);  // WBC 7.2 was raised to about 7.8
}

TEST_F(AutoCalibration, KeyAndButtonRefusals) {
  CCalibAuto screen;
  std::vector<std::string> boxes;
  size_t sent = 0;
  auto box = [&](ui::TestDriver& s) {
    boxes.push_back(s.MessageBoxText());
    s.AnswerMessageBox(ui::IDOK);
  };
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    s.Press(IDC_CA_SAVE);  // nothing loaded
    box(s);
    sent = sim.Received().size();
    sim.PressCountKey();  // no batch: nothing is started
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
    box(s);
    const double targets[5] = {7.2, 4.5, 135, 88, 220};
    const int none[5] = {0, 0, 0, 0, 0};
    AddBatch("NONE", 0, targets, none);
    AddBatch("ALL", 0, targets);
    Load(s, screen, "NONE");
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
    box(s);
    Load(s, screen, "ALL");
    s.Press(IDC_CA_SAVE);  // no run yet
    box(s);
    s.Press(IDC_CA_DELETE);
    box(s);
    // Twenty runs fill the grid: the next key is refused.
    s.RunUntil([&] {
      for (int i = 0; i < 20; ++i) screen.RunGrid().InsertRow(StrPrintf("%d", i + 1));
      return true;
    });
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
    box(s);
    EXPECT_EQ(sim.Received().size(), sent);
    Leave(s, screen);
  }));
  const std::vector<std::string> expect = {
      "Please set the standard samples data!", "Please set standard material first!", "Calibration items not selected!",
      "No data for standard samples test!", "No data for standard samples test!",
      "Analysis should be performed 20 times max, please delete existed data and calibrate again!"};
  EXPECT_EQ(boxes, expect);
}

TEST_F(AutoCalibration, DisagreeingCountsMakeAThirdCountAndTheClosestPairIsUsed) {
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CAL3", 0, targets);
  CCalibAuto screen;
  double wbc = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CAL3");
    sim.SetCustomProfile(Calibrator(5.0f, 4.5f, 135.0f, 88.0f, 220.0f));
    // The first count's PLT histogram is held back while the calibrator "changes": counts 2
    // and 3 read 7.0. A broken-off frame start makes the link watchdog ask for it again.
    sim.DropNext(boardsim::Target::Plt, 1);
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return screen.Cycle().state() == measurement::CycleState::Histograms &&
                                        screen.Cycle().countNumber() == 1 && sim.Received().size() >= 6; }, 10000));
    s.RunUntil([&] { return false; }, 200);
    sim.SetCustomProfile(Calibrator(7.0f, 4.5f, 135.0f, 88.0f, 220.0f));
    sim.SendRaw({0x7E});
    s.RunUntil([&] { return false; }, 200);
    for (int i = 0; i < 3; ++i) s.Advance(2000);
    ASSERT_TRUE(s.RunUntil([&] { return screen.RunCount() == 1 && !screen.Busy(); }, 15000));
    wbc = std::stod(Cell(s, screen.RunGrid(), 2, 1));
    Leave(s, screen);
  }));
  const std::vector<std::string> rx = Received();
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 00"), 2);
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "BB 04"), 3);
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "5A 01"), 1);
  // Counts 2 and 3 agree best: the run is theirs, not the mean with count 1 (about 6.0).
  EXPECT_NEAR(wbc, 7.0, 0.35);
}

TEST_F(AutoCalibration, TimeOutLeavesTheGridAndTheNextTestStartsAfresh) {
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALT", 1, targets);
  CCalibAuto screen;
  std::string box;
  bool resetBeforeBox = false;
  int runsAfterTimeout = -1;
  std::vector<bool> during, after;  // Setting, Delete, Save, Exit
  auto buttons = [](ui::TestDriver& s) {
    return std::vector<bool>{s.Enabled(IDC_CA_SETTING), s.Enabled(IDC_CA_DELETE), s.Enabled(IDC_CA_SAVE),
                             s.Enabled(ui::IDCANCEL)};
  };
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALT");
    sim.SetCustomProfile(boardsim::CalibratorProfile());
    // The first count never completes: its PLT frame is withheld, also each time it is asked for again.
    sim.DropNext(boardsim::Target::Plt, 1 + measurement::CountCycle::kRequestRetries);
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return screen.Cycle().state() == measurement::CycleState::Histograms &&
                                        screen.Cycle().countNumber() == 1; }, 10000));
    s.RunUntil([&] { return false; }, 300);
    during = buttons(s);
    const size_t from = sim.ReceivedCount();
    s.Advance(120000);
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
    box = s.MessageBoxText();
    // The reset reaches the board while the box still stands (the frame may still be on the
    // line the moment the box appears).
    resetBeforeBox = support::WaitBoardTook(s, sim, analyzer::cmd::Reset, from, 30000) && s.MessageBox() != nullptr;
    s.AnswerMessageBox(ui::IDOK);
    // The reset's answer, on the board's time, makes the screen ready again.
    s.RunUntil([&] { return screen.Cycle().ready() && !screen.Busy(); }, 30000);
    after = buttons(s);
    runsAfterTimeout = screen.RunCount();
    EXPECT_FALSE(screen.Busy());
    EXPECT_EQ(screen.Cycle().countNumber(), 1);
    ASSERT_TRUE(RunOne(s, screen));
    Leave(s, screen);
  }));
  EXPECT_EQ(box, "Test time out!");
  // While the calibrator is on the board its buttons would do nothing: they are not offered.
  EXPECT_EQ(during, std::vector<bool>(4, false));
  EXPECT_EQ(after, std::vector<bool>(4, true));
  EXPECT_EQ(runsAfterTimeout, 0);
  EXPECT_EQ(screen.RunCount(), 1);
  // The board did not finish the count: it is reset (a board left jammed would lose every later
  // count), once, before the box is shown, so the box does not hold the reset back.
  EXPECT_TRUE(resetBeforeBox);
  const std::vector<std::string> rx = Received();
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA FF"), 1);
}

}  // namespace

namespace {

TEST_F(AutoCalibration, RinseAfterDeclinesAndAnUnconfirmedDispenseEnds) {
  Sql("update SysSetting set AutoCleanTime=1");
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALR", 2, targets);
  analyzer::Soak.RinsePromptsDeclined = 2;  // declined twice already, by the test screen
  CCalibAuto screen;
  CCalibAuto* const shown = &screen;
  // The instruction screen: while it is open the count key dispenses (the board's reply never
  // confirms it); then it is left with Escape.
  bool dispense = false, dispenseSent = false;
  RegisterScreen("CSpitDiluent", [&] {
    dispense = shown->DispenseMode();
    sim.AnswerNext(0xA2, 0x01);
    sim.PressCountKey();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until && !dispenseSent) {
      ui::PumpPending();
      const std::vector<std::string> rx = Received();
      dispenseSent = !rx.empty() && rx.back() == "AA A2";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ui::IDCANCEL;
  });
  std::vector<std::string> boxes;
  bool busyWhileDispensing = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALR");
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 10000));
    boxes.push_back(s.MessageBoxText());
    s.AnswerMessageBox(ui::IDCANCEL);  // the third decline
    ASSERT_TRUE(s.RunUntil([&] { return screen.RunCount() == 1 && !screen.Busy(); }, 10000));
    // The next due rinse runs without asking; its end is announced.
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return screen.RunCount() == 2; }, 10000));
    s.RunUntil([&] { return false; }, 300);
    s.Advance(2000);
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 10000));
    boxes.push_back(s.MessageBoxText());
    s.AnswerMessageBox(ui::IDOK);
    ASSERT_TRUE(s.RunUntil([&] { return !screen.Busy() && screen.Cycle().ready(); }, 5000));
    // Dispensing diluent from the instruction screen, left with Escape.
    s.Press(IDC_CA_DILUENT);
    ASSERT_TRUE(dispenseSent);
    EXPECT_FALSE(screen.DispenseMode()) << "Escape leaves the screen dispensing";
    s.RunUntil([&] { return false; }, 200);
    busyWhileDispensing = screen.Busy();
    // Given up at its longest time: the operator is told, and the board is reset.
    s.Advance(30000);
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000));
    boxes.push_back(s.MessageBoxText());
    s.AnswerMessageBox(ui::IDOK);
    ASSERT_TRUE(s.RunUntil([&] { return !screen.Busy(); }, 5000));
    Leave(s, screen);
  }));
  const std::vector<std::string> expect = {
      "System will rinse automatically, please wait after confirmation",
      "Rinsing finished, press aspirate key to continue with sample test or press \"Return\" to exit",
      "The analyzer did not answer the diluent dispense!"};
  EXPECT_EQ(boxes, expect);
  EXPECT_EQ(analyzer::Soak.RinsePromptsDeclined, 0);
  EXPECT_EQ(analyzer::Soak.TestsSinceAutoClean, 0);
  EXPECT_TRUE(dispense);
  EXPECT_TRUE(busyWhileDispensing);
  const std::vector<std::string> rx = Received();
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 40"), 1);
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 02"), 2);  // two tests, then only the dispense
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA FF"), 1);  // the reset after the dispense given up
}

}  // namespace

namespace {

// Without the library a calibrator count has no result: no box holds the count, and once the
// count has ended the operator is told, once per count, that it gave no result (so no run row
// and no factor come of it); the system log says so too.
TEST_F(AutoCalibration, ALibraryThatDoesNotLoadAddsNoRunAndSaysSoOncePerCount) {
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALZ", 0, targets);
  measurement::SetZentilLibraryPath((folder_ / "missing" / "libZentil.so").string());
  Sql("delete from SysLog");
  CCalibAuto screen;
  std::vector<std::string> boxes;
  std::string saveBox;
  bool boxBeforeTheEnd = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALZ");
    for (int n = 0; n < 2; ++n) {
      const std::ptrdiff_t before = static_cast<std::ptrdiff_t>(Received().size());
      sim.PressCountKey();
      const auto ended = [&] {
        const std::vector<std::string> rx = Received();
        return std::find(rx.begin() + before, rx.end(), "AA 11") != rx.end();
      };
      while (s.RunUntil([&] { return s.MessageBox() != nullptr || (ended() && !screen.Busy()); }, 15000) &&
             s.MessageBox() != nullptr) {
        // A box may come only once the board has been told the test is over.
        boxBeforeTheEnd = boxBeforeTheEnd || !ended();
        boxes.push_back(s.MessageBoxText());
        s.AnswerMessageBox(ui::IDOK);
      }
      ASSERT_TRUE(s.RunUntil([&] { return !screen.Busy(); }, 5000));
    }
    // No factor can be made of counts without a result.
    s.Press(IDC_CA_SAVE);
    saveBox = s.MessageBoxText();
    s.AnswerMessageBox(ui::IDOK);
    Leave(s, screen);
  }));
  EXPECT_FALSE(boxBeforeTheEnd);
  EXPECT_EQ(saveBox, "No data for standard samples test!");
  const std::string notice = "No result: the algorithm library could not be used";
  EXPECT_EQ(boxes, (std::vector<std::string>{notice, notice}));
  EXPECT_EQ(Scalar("select group_concat(Event || '|' || Result, ',') from SysLog"),
            "Auto calibration|" + notice + " (Load Zentil.dll failed!),Auto calibration|" + notice +
                " (Load Zentil.dll failed!)");
  EXPECT_EQ(screen.RunCount(), 0);
  const std::vector<std::string> rx = Received();
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 11"), 2);
}

// A store that cannot be written at the end of a calibrator run (the reagent volumes and the soak
// counter are written then) opens no box that would stop the count: the run is in the table, and
// once there is room again the next run is counted and the volumes are stored.
TEST_F(AutoCalibration, AStoreThatCannotBeWrittenStopsNoRun) {
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALF", 0, targets);
  analyzer::Reagents().SetStore(&analyzer::DataStoreReagentStore());
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"database or disk is full", ENOSPC}, {"disk I/O error", EIO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCalibAuto screen;
    std::string box;
    bool first = false, second = false;
    int runsAtFault = -1;
    ASSERT_TRUE(d.RunScript(
        [&] { support::ModalWithStoreErrorBox(screen); },
        [&](ui::TestDriver& s) {
          ASSERT_TRUE(WaitReady(s, screen));
          Load(s, screen, "CALF");
          {
            support::IoFaults faults;
            faults.Add({sys::IoOp::Write, "Vantorium.mdb", 1, support::IoFaults::Error(c.error), -1});
            sim.PressCountKey();
            first = s.RunUntil([&] { return s.MessageBox() != nullptr || (screen.RunCount() == 1 && !screen.Busy()); },
                               15000);
            if (s.MessageBox() != nullptr) {
              box = s.MessageBoxText();
              s.AnswerMessageBox(ui::IDOK);
              s.RunUntil([&] { return !screen.Busy(); }, 15000);
            }
            runsAtFault = screen.RunCount();
          }
          second = RunOne(s, screen);
          Leave(s, screen);
        }));
    EXPECT_TRUE(first);
    EXPECT_EQ(box, "");
    EXPECT_EQ(runsAtFault, 1);
    EXPECT_TRUE(second);
    EXPECT_EQ(screen.RunCount(), 2);
    // The volumes written after the second run are the account's, to the stored two decimals.
    EXPECT_NEAR(std::atof(Scalar("select DiluentVol from SysSetting").c_str()),
                analyzer::Reagents().volumes().DiluentVol, 0.006);
  }
  analyzer::Reagents().SetStore(nullptr);
}

TEST_F(AutoCalibration, BatchOfABloodTypeWithoutFactorsStartsFromNeutral) {
  AppSettings.UserLevel = 1;
  Sql("delete from CalibrationCoef where BloodType=2");
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALN", 2, targets);
  CCalibAuto screen;
  std::string old;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALN");
    // Junk and a broken-off frame on the line are skipped: the next key still starts a test.
    sim.SendRaw({0x12, 0x34, 0x7E, 0xAA, 0x01});
    ASSERT_TRUE(RunOne(s, screen));
    old = Cell(s, screen.ResultGrid(), 0, 1);
    Leave(s, screen);
  }));
  EXPECT_EQ(screen.CurrentCoefText(0), "1.00");
  EXPECT_EQ(screen.CurrentPercentText(4), "100.00");
  EXPECT_EQ(screen.RunCount(), 1);
  EXPECT_EQ(old, "100.00%");
}

}  // namespace

namespace {

TEST_F(AutoCalibration, AdministratorRunsCarryTheFactorInForceAndDeleteRecomputes) {
  AppSettings.UserLevel = 1;
  Sql("update CalibrationCoef set WBC=1.05,WBC_D=100 where BloodType=0");
  const double targets[5] = {7.60, 4.5, 135, 88, 220};
  AddBatch("CALA", 0, targets);
  CCalibAuto screen;
  std::string cells[3], mean, afterDelete[2], meanAfter, newCoef, emptied, refused;
  int rowsAfterTargetsDelete = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALA");
    const float wbc[3] = {6.8f, 7.0f, 7.3f};
    for (int r = 0; r < 3; ++r) {
      sim.SetCustomProfile(Calibrator(wbc[r], 4.5f, 135.0f, 88.0f, 220.0f));
      ASSERT_TRUE(RunOne(s, screen));
      cells[r] = Cell(s, screen.RunGrid(), r + 2, 1);
    }
    mean = Cell(s, screen.ResultGrid(), 1, 1);
    // The targets row is no run: deleting it deletes nothing.
    s.RunUntil([&] {
      screen.RunGrid().SetSelectedRange(1, 0, 1, 5);
      return true;
    });
    s.Press(IDC_CA_DELETE);
    s.AnswerMessageBox(ui::IDOK);
    rowsAfterTargetsDelete = screen.RunCount();
    // Run 2 goes; the others move up and are numbered again.
    s.RunUntil([&] {
      screen.RunGrid().SetSelectedRange(3, 0, 3, 5);
      return true;
    });
    s.Press(IDC_CA_DELETE);
    s.AnswerMessageBox(ui::IDOK);
    afterDelete[0] = Cell(s, screen.RunGrid(), 3, 0);
    afterDelete[1] = Cell(s, screen.RunGrid(), 3, 1);
    meanAfter = Cell(s, screen.ResultGrid(), 1, 1);
    newCoef = Cell(s, screen.ResultGrid(), 4, 1);
    s.Press(IDC_CA_SAVE);
    s.AnswerMessageBox(ui::IDOK);
    s.AnswerMessageBox(ui::IDOK);
    // Deleting every run empties the statistics.
    s.RunUntil([&] {
      screen.RunGrid().SetSelectedRange(2, 0, 3, 5);
      return true;
    });
    s.Press(IDC_CA_DELETE);
    s.AnswerMessageBox(ui::IDOK);
    emptied = Cell(s, screen.ResultGrid(), 1, 1) + Cell(s, screen.ResultGrid(), 4, 1);
    Leave(s, screen);
  }));
  EXPECT_EQ(rowsAfterTargetsDelete, 3);
  // Below Engineer level a run is shown with the factor in force.
  const float profile[3] = {6.8f, 7.0f, 7.3f};
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(std::stod(cells[r]), profile[r] * 1.05, profile[r] * 1.05 * 0.06) << r;
  EXPECT_EQ(afterDelete[0], "2");
  EXPECT_EQ(afterDelete[1], cells[2]);
  const double m = (std::stod(cells[0]) + std::stod(cells[2])) / 2;
  EXPECT_NEAR(std::stod(meanAfter), m, 0.0051);
  // NEW COEF. is the percent: 100 x target / mean, and the factor 1.05 x the same ratio.
  const double ratio = 7.60 / m;
  ASSERT_EQ(newCoef.back(), '%');
  EXPECT_NEAR(std::stod(newCoef), 100.0 * ratio, 0.0051 * 100);
  EXPECT_NEAR(std::stod(Coef(0, "WBC_D")), 100.0 * ratio, 0.0051 * 100);
  EXPECT_NEAR(std::stod(Coef(0, "WBC")), 1.05 * ratio, 0.0051);
  EXPECT_EQ(emptied, "");
}

// A key report cut on the line between counts (a byte doubled) is asked for again; what comes back
// is no key press (it may be one the screen let pass long before), so the operator presses again,
// and the calibration count runs.
TEST_F(AutoCalibration, KeyReportCutBetweenCountsIsAskedForAgain) {
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALK", 1, targets);
  CCalibAuto screen;
  bool counted = false, startedByTheEcho = true, asked = false;
  std::vector<std::string> refusals;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALK");
    sim.SetCustomProfile(boardsim::CalibratorProfile());
    s.Advance(3000);  // nothing left on its way: the cycle's timer is off
    sim.DoubleByteNext(boardsim::Target::Status);
    sim.PressCountKey();
    s.RunUntil([] { return false; }, 300);
    const size_t from = sim.ReceivedCount();
    for (int i = 0; i < 4 && !ReceivedSince(from, "5A 01"); ++i) {
      s.Advance(2000);
      s.RunUntil([] { return false; }, 100);
    }
    s.RunUntil([] { return false; }, 300);
    startedByTheEcho = screen.Busy();
    asked = ReceivedSince(from, "5A 01");
    // The press may be taken for the answer to that question, should the board not have repeated
    // the key report: it is refused with a box, and the operator, once the box is read, presses
    // again.
    for (int press = 0; press < 3 && !counted; ++press) {
      while (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300)) {
        refusals.push_back(s.MessageBoxText());
        s.AnswerMessageBox(ui::IDOK);
      }
      sim.PressCountKey();
      counted = s.RunUntil([&] { return (screen.RunCount() > 0 && !screen.Busy()) || s.MessageBox() != nullptr; }, 15000) &&
                s.MessageBox() == nullptr;
      if (s.MessageBox() != nullptr) {
        refusals.push_back(s.MessageBoxText());
        s.AnswerMessageBox(ui::IDOK);
      }
    }
    Leave(s, screen);
  }, 60000));
  EXPECT_TRUE(asked);
  EXPECT_FALSE(startedByTheEcho);
  for (const std::string& r : refusals) EXPECT_EQ(r, "Not ready: the key press was not taken, press it again at \"Ready\"!");
  EXPECT_TRUE(counted);
}

}  // namespace

namespace {

// The automatic rinse's end never comes and nothing says why: the count key pressed twice in quick
// succession meanwhile is told once; after the rinse's longest time the screen gives it up and says
// so, counts and can be left again.
TEST_F(AutoCalibration, RinseThatNeverEndsIsGivenUpWithAMessage) {
  Sql("update SysSetting set AutoCleanTime=1");
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALN", 0, targets);
  CCalibAuto screen;
  std::vector<std::string> boxes, whileRinsing;
  std::string notice;
  bool counted = false, exitWhileRinsing = true, deleteWhileRinsing = false, exitAfter = false;
  size_t before = 0;
  long sampleModes = 0, resets = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALN");
    sim.AnswerNext(0x40, 0x00);  // the rinse is never said to be done
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
    boxes.push_back(s.MessageBoxText());  // the rinse question
    const size_t atQuestion = sim.ReceivedCount();
    s.AnswerMessageBox(ui::IDOK);
    // What comes after the rinse is counted from the board's taking it (the frame may still be
    // on the line when the box is answered).
    ASSERT_TRUE(support::WaitBoardTook(s, sim, analyzer::cmd::CleanChambers, atQuestion, 30000));
    before = sim.ReceivedCount();
    s.Advance(60000);
    // Exit is not offered while the rinse runs; the other buttons are.
    exitWhileRinsing = s.Enabled(ui::IDCANCEL);
    deleteWhileRinsing = s.Enabled(IDC_CA_DELETE);
    // Two quick presses of the count key meanwhile: one box says the rinse runs.
    sim.PressCountKey();
    sim.PressCountKey();
    sim.WaitSent(2000);
    s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000);
    s.RunUntil([] { return false; }, 300);
    while (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300)) {
      whileRinsing.push_back(s.MessageBoxText());
      s.AnswerMessageBox(ui::IDOK);
    }
    s.Advance(measurement::kRinseDeadlineMs - 60000);
    if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000)) {
      notice = s.MessageBoxText();
      s.AnswerMessageBox(ui::IDOK);
    }
    // The reset reaches the board, and its answer makes the screen ready.
    EXPECT_TRUE(support::WaitBoardTook(s, sim, analyzer::cmd::Reset, before, 30000));
    const std::vector<std::string> sent = Received();
    sampleModes = std::count(sent.begin() + static_cast<long>(before), sent.end(), "AA 90");
    resets = std::count(sent.begin() + static_cast<long>(before), sent.end(), "AA FF");
    ASSERT_TRUE(s.RunUntil([&] { return screen.Cycle().ready() && !screen.Busy(); }, 30000));
    exitAfter = s.Enabled(ui::IDCANCEL);
    // The next calibrator is counted; its own rinse is declined.
    sim.PressCountKey();
    if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) s.AnswerMessageBox(ui::IDCANCEL);
    counted = s.RunUntil([&] { return screen.RunCount() == 2 && !screen.Busy(); }, 15000);
    Leave(s, screen);
  }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"System will rinse automatically, please wait after confirmation"}));
  EXPECT_FALSE(exitWhileRinsing);
  EXPECT_TRUE(deleteWhileRinsing);
  EXPECT_EQ(whileRinsing, std::vector<std::string>{"Rinse procedure in progress!"});
  EXPECT_EQ(notice, "No reply from the analyzer, the rinse was stopped!");
  // The board left the rinse unanswered: it is reset before anything else, once (its answer makes
  // the screen ready), and not sent back to test mode as after a rinse it ended.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(sampleModes, 0);
  EXPECT_TRUE(exitAfter);
  EXPECT_TRUE(counted);
  EXPECT_TRUE(screen.IsEnded());
}

// After the automatic rinse the box "Rinsing finished, press aspirate key ..." stands past the
// sample mode's deadline (the operator reads it), and the operator then does as it says: presses
// the analyzer's key. The board's answer to the sample mode, asked for as the rinse ended, is taken
// while the box stands: no box over it says the analyzer did not answer, no reset goes out, and
// the one press closes the box and counts the next calibrator.
TEST_F(AutoCalibration, TheKeyUnderRinsingFinishedCountsTheNextCalibrator) {
  Sql("update SysSetting set AutoCleanTime=1");
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALK", 0, targets);
  CCalibAuto screen;
  support::KeyUnderRinseFinished box;
  bool counted = false;
  size_t atKey = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALK");
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
    box = support::PressKeyUnderRinseFinished(s, [&] {
      atKey = sim.ReceivedCount();
      sim.PressCountKey();
    });
    counted = s.RunUntil([&] { return screen.RunCount() == 2 && !screen.Busy(); }, 15000);
    Leave(s, screen);
  }));
  const std::string finished =
      "Rinsing finished, press aspirate key to continue with sample test or press \"Return\" to exit";
  EXPECT_EQ(box.finished, finished);
  EXPECT_EQ(box.stillShown, finished);
  EXPECT_TRUE(box.closed);
  EXPECT_EQ(box.again, "System will rinse automatically, please wait after confirmation");
  EXPECT_TRUE(counted);
  EXPECT_EQ(ReceivedTimes(atKey, "AA 01"), 1u);
  EXPECT_EQ(ReceivedTimes(atKey, "AA FF"), 0u);
  EXPECT_TRUE(screen.IsEnded());
}

// A box over "Rinsing finished ..." while it stands: a board fault's (its box opens over the rinse
// box) or a question of another part of the program's. The analyzer's key pressed then closes
// neither box and counts no calibrator; the press is refused in a box of its own (behind the
// fault's, or at once over the question, which the screen's own boxes do not wait for), and the
// fault is in the system log. Then the key closes the rinse box and counts.
class AutoCalibrationKeyUnderABoxOverRinsingFinished : public AutoCalibration,
                                                       public ::testing::WithParamInterface<support::OverRinseBox> {};

TEST_P(AutoCalibrationKeyUnderABoxOverRinsingFinished, IsRefused) {
  const support::OverRinseBox over = GetParam();
  Sql("update SysSetting set AutoCleanTime=1");
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALF", 0, targets);
  CCalibAuto screen;
  support::BoxOverRinseFinished box;
  const std::string refusal = measurement::KeyRefusalText(measurement::KeyRefusal::UnderBox, 1);
  bool counted = false;
  size_t atKey = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALF");
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
    box = support::PressKeyUnderABoxOverRinseFinished(
        s,
        [&] {
          if (over == support::OverRinseBox::Fault) sim.ReportCouplerFault(2);
          else support::AskOverTheRinseBox(&screen);
        },
        [&] {
          atKey = sim.ReceivedCount();
          sim.PressCountKey();
        },
        [&] { return screen.BoxesWaiting() == 1 || s.MessageBoxText() == refusal; },
        [&] {
          // As the operator does: the press once the board is back from the fault's reset.
          s.RunUntil([&] { return screen.Cycle().TakesKey(); }, 15000);
          sim.PressCountKey();
        });
    counted = s.RunUntil([&] { return screen.RunCount() == 2 && !screen.Busy(); }, 15000);
    Leave(s, screen);
  }));
  const std::string finished =
      "Rinsing finished, press aspirate key to continue with sample test or press \"Return\" to exit";
  if (over == support::OverRinseBox::Fault)
    support::ExpectTheBoxStoodOverTheRinseBox(box, over, finished, box.over, {refusal});
  else
    support::ExpectTheBoxStoodOverTheRinseBox(box, over, finished, refusal, {support::kQuestionOverRinseBox});
  EXPECT_TRUE(counted);
  // One calibrator counted: the second press's.
  EXPECT_EQ(ReceivedTimes(atKey, "AA 01"), 1u);
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Liquid syringe abnormal'"),
            over == support::OverRinseBox::Fault ? "1" : "0");
  EXPECT_TRUE(screen.IsEnded());
}

INSTANTIATE_TEST_SUITE_P(FaultOrQuestion, AutoCalibrationKeyUnderABoxOverRinsingFinished,
                         ::testing::Values(support::OverRinseBox::Fault, support::OverRinseBox::Question),
                         [](const ::testing::TestParamInfo<support::OverRinseBox>& i) {
                           return i.param == support::OverRinseBox::Fault ? "Fault" : "Question";
                         });

// A fault report while the automatic rinse runs: the board has stopped, so the rinse is given up
// at the fault and booked, and the screen counts at once.
// A carriage fault (DD 61 03) while the run header is awaited (the board's first answer to the
// request lost on the line); the operator reads the fault's box only half a minute later. The box
// comes at once, and the board's answers are read while it stands: the request sent again at its
// deadline is answered, the calibrator is counted and its run added, and no time-out is told.
TEST_F(AutoCalibration, TheBoardsAnswersAreReadWhileAFaultsBoxStands) {
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALN", 0, targets);
  CCalibAuto screen;
  std::vector<std::string> boxes;
  bool boxAtOnce = false, countedUnderBox = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALN");
    sim.DropNext(boardsim::Target::RunHeader);
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return screen.Cycle().state() == measurement::CycleState::Header; }, 20000));
    sim.SendRaw(Frame(0xDD, 0x61, {0x03}));
    boxAtOnce = s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000);
    s.Advance(measurement::CountCycle::kRequestRetryMs + 100);
    countedUnderBox = s.RunUntil([&] { return screen.RunCount() == 1 && !screen.Busy(); }, 15000);
    for (int i = 0; i < 4; ++i) s.Advance(measurement::CountCycle::kRequestRetryMs + 100);
    s.RunUntil([] { return false; }, 200);
    while (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 1000)) {
      boxes.push_back(s.MessageBoxText());
      s.AnswerMessageBox(ui::IDOK);
    }
    Leave(s, screen);
  }));
  EXPECT_TRUE(boxAtOnce);
  EXPECT_TRUE(countedUnderBox);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Carriage abnormal!"}));
  EXPECT_TRUE(screen.IsEnded());
}

TEST_F(AutoCalibration, RinseStoppedByAFaultIsGivenUpAtTheFault) {
  Sql("update SysSetting set AutoCleanTime=1");
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALN", 0, targets);
  CCalibAuto screen;
  std::vector<std::string> boxes;
  bool counted = false, free = false;
  float beforeFault = 0, afterFault = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(WaitReady(s, screen));
    Load(s, screen, "CALN");
    sim.RefuseNext(0x40, 3);  // DD 40 03: "Carriage abnormal!", no AA 40 FF
    sim.PressCountKey();
    // The rinse question, then the fault.
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
    boxes.push_back(s.MessageBoxText());
    s.RunUntil([&] {
      beforeFault = analyzer::Reagents().volumes().DiluentVol;
      return true;
    });
    s.AnswerMessageBox(ui::IDOK);
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
    boxes.push_back(s.MessageBoxText());
    s.AnswerMessageBox(ui::IDOK);
    // No wait for the rinse's longest time: the screen counts at once.
    free = s.RunUntil([&] { return screen.Cycle().ready() && !screen.Busy(); }, 3000);
    s.RunUntil([&] {
      afterFault = analyzer::Reagents().volumes().DiluentVol;
      return true;
    });
    // The next calibrator is counted; its own rinse is declined.
    sim.PressCountKey();
    if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) s.AnswerMessageBox(ui::IDCANCEL);
    counted = s.RunUntil([&] { return screen.RunCount() == 2 && !screen.Busy(); }, 15000);
    Leave(s, screen);
  }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"System will rinse automatically, please wait after confirmation",
                                             "Carriage abnormal!"}));
  EXPECT_TRUE(free);
  // The rinse the fault stopped is booked: 17.68 mL of diluent (the board may have rinsed).
  EXPECT_NEAR(beforeFault - afterFault, 17.68f, 0.01f);
  EXPECT_TRUE(counted);
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace

namespace {

// The QC run (an L-J file) and automatic calibration screens, run alike by the tables below.
enum class RunScreen { QcRun, AutoCalibration };

class RunScreenUnderTest {
 public:
  // L-J file 1 judges nothing (no rule on, no targets) and no X-R file takes its runs, so a run
  // raises no box of its own; the calibrator batch "CALS" counts whole blood.
  RunScreenUnderTest(RunScreen which, const std::function<void(const std::string&)>& sql) : which_(which) {
    std::string values, chosen;
    for (int i = 0; i < 20; ++i) {
      values += std::string(i ? "," : "") + "0,0";
      chosen += std::string(i ? "," : "") + "1";
    }
    sql("insert into LJQCSet values(1,'C-7','2099-12-31'," + values + ",0,0,0,0," + chosen + ")");
    sql("insert into AutoCalibration(BatchNo,ExpDate,BloodType,WBC,RBC,HGB,MCV,PLT,C1,C2,C3,C4,C5) "
        "values('CALS','2099-12-31',0,7.2,4.5,135,88,220,1,1,1,1,1)");
    if (which == RunScreen::QcRun) {
      qc_ = std::make_unique<qc::CLJQCRun>(nullptr);
      qc_->QcFileNo = 1;
    } else {
      calib_ = std::make_unique<CCalibAuto>();
    }
  }
  ui::Dialog& dialog() { return qc_ ? static_cast<ui::Dialog&>(*qc_) : *calib_; }
  measurement::CountCycle& cycle() { return qc_ ? qc_->cycle() : calib_->Cycle(); }
  bool Idle() { return cycle().ready() && cycle().state() == measurement::CycleState::Idle; }
  // Ready for the count key, the batch loaded.
  bool Ready(ui::TestDriver& s) {
    if (!s.RunUntil([&] { return Idle() && cycle().sampleMode(); }, 5000)) return false;
    if (calib_)
      s.RunUntil([&] {
        calib_->LoadBatch("CALS");
        return true;
      });
    return true;
  }
  // The runs stored (the L-J file's rows) or taken (calibration's run rows).
  std::string Runs(const std::function<std::string(const std::string&)>& scalar) {
    return qc_ ? scalar("select count(*) from LJQCRunResult where QcFileNo=1") : std::to_string(calib_->RunCount());
  }
  // The QC screen's message line (calibration tells everything in boxes).
  std::string Line(ui::TestDriver& s) { return qc_ ? s.Text(qc::IDC_QC_RUN_MESSAGE) : ""; }
  // Whether the screen has told something since its line was empty and the box standing came:
  // the QC screen on its line, calibration in a box to come once the one standing is answered.
  // Asked on the screen's thread.
  bool Told(ui::TestDriver& s) { return qc_ ? Line(s) != "" : calib_->BoxesWaiting() > 0; }
  void Leave(ui::TestDriver& s) {
    s.Press(ui::IDCANCEL);
    s.Advance(600);
    s.RunUntil([&] { return dialog().IsEnded(); }, 3000);
  }

 private:
  RunScreen which_;
  std::unique_ptr<qc::CLJQCRun> qc_;
  std::unique_ptr<CCalibAuto> calib_;
};

// The reagent sensor's box ("Diluent not enough!", the board's report that the diluent bottle is
// empty), over a board with a real analyzer's timing (start acknowledged after 25 s, the second
// count after 18 s, the end of test after 14 s, on the program clock), arriving 3 s into the count
// or just after the end of test is asked; the operator leaves it standing 70 s or 130 s (off to
// fetch diluent) before answering it. The board's answers are read while it stands: the run is
// counted and stored once, the board is never reset, and nothing is given up (no "Test time out!",
// no end of test left unanswered).
enum class SensorBoxAt { DuringTheCount, AfterTheEndOfTestIsAsked };
struct SensorBoxCase {
  const char* name;
  RunScreen screen;
  SensorBoxAt at;
  int64_t heldMs;
};
const SensorBoxCase kSensorBoxCases[] = {
    {"QcRunDuringTheCountHeld70s", RunScreen::QcRun, SensorBoxAt::DuringTheCount, 70000},
    {"QcRunDuringTheCountHeld130s", RunScreen::QcRun, SensorBoxAt::DuringTheCount, 130000},
    {"QcRunAfterTheEndOfTestHeld70s", RunScreen::QcRun, SensorBoxAt::AfterTheEndOfTestIsAsked, 70000},
    {"QcRunAfterTheEndOfTestHeld130s", RunScreen::QcRun, SensorBoxAt::AfterTheEndOfTestIsAsked, 130000},
    {"CalibrationDuringTheCountHeld70s", RunScreen::AutoCalibration, SensorBoxAt::DuringTheCount, 70000},
    {"CalibrationDuringTheCountHeld130s", RunScreen::AutoCalibration, SensorBoxAt::DuringTheCount, 130000},
    {"CalibrationAfterTheEndOfTestHeld70s", RunScreen::AutoCalibration, SensorBoxAt::AfterTheEndOfTestIsAsked, 70000},
    {"CalibrationAfterTheEndOfTestHeld130s", RunScreen::AutoCalibration, SensorBoxAt::AfterTheEndOfTestIsAsked, 130000},
};

class SensorBoxOverARun : public AutoCalibration, public ::testing::WithParamInterface<SensorBoxCase> {
 protected:
  void SetUp() override {
    AutoCalibration::SetUp();
    sim.UseProgramClock();
  }
};

TEST_P(SensorBoxOverARun, KeepsTheRunWithoutAResetOrAGiveUp) {
  const SensorBoxCase& c = GetParam();
  RunScreenUnderTest screen(c.screen, [&](const std::string& sql) { Sql(sql); });
  auto scalar = [&](const std::string& sql) { return Scalar(sql); };
  std::string standing, line;
  std::vector<std::string> boxes;
  bool done = false;
  size_t before = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.dialog().DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(screen.Ready(s));
    s.Advance(3100);
    sim.SetRealTiming();
    before = sim.ReceivedCount();
    sim.PressCountKey();
    if (c.at == SensorBoxAt::DuringTheCount) {
      ASSERT_TRUE(support::WaitBoardTook(s, sim, analyzer::cmd::StartWholeBlood, before));
      RunBoard(s, 3000, [] { return false; });
    } else {
      ASSERT_TRUE(RunBoard(s, 90000, [&] { return ReceivedSince(before, "AA 11"); }));
    }
    // The board's report that the diluent bottle is empty, on the line at once: in the middle of
    // the operation the board is at work on.
    sim.SendRawNow(Frame(analyzer::FrameClassStatus, analyzer::status::DiluentSensor, {1}));
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000));
    RunBoard(s, c.heldMs, [] { return false; });
    standing = s.MessageBoxText();
    // Every box answered as it comes, until the run is in and the screen ready for the next.
    for (int guard = 0; guard < 10 && !done; ++guard) {
      if (s.MessageBox() != nullptr) {
        boxes.push_back(s.MessageBoxText());
        s.AnswerMessageBox(ui::IDOK);
      }
      done = RunBoard(s, 90000, [&] { return s.MessageBox() != nullptr || (screen.Runs(scalar) == "1" && screen.Idle()); }) &&
             s.MessageBox() == nullptr;
    }
    line = screen.Line(s);
    screen.Leave(s);
  }));
  EXPECT_EQ(standing, "Diluent not enough!");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Diluent not enough!"}));
  EXPECT_TRUE(done);
  EXPECT_EQ(screen.Runs(scalar), "1");
  EXPECT_EQ(line, "");
  EXPECT_EQ(ReceivedTimes(before, "AA 01"), 1u);
  EXPECT_EQ(ReceivedTimes(before, "AA 11"), 1u);
  EXPECT_EQ(ReceivedTimes(before, "AA FF"), 0u);
  // Each acknowledgement was read as it came: the board, at work within its time, was never asked
  // for one.
  EXPECT_EQ(ReceivedTimes(before, "5A 01"), 0u);
  EXPECT_TRUE(screen.dialog().IsEnded());
}

INSTANTIATE_TEST_SUITE_P(RunScreens, SensorBoxOverARun, ::testing::ValuesIn(kSensorBoxCases),
                         [](const ::testing::TestParamInfo<SensorBoxCase>& i) { return std::string(i.param.name); });

// The count key with the diluent below its minimum (volume mode): the question "Diluent not
// enough,continue?" comes once the key's frame is handled, and waits for the operator with no
// deadline running: left standing 130 s, nothing more goes to the board, and a second press under
// it counts nothing. OK then counts the run, once, as the press would have; Cancel drops the press.
// The second press is told as refused only while it is still to be made again: after Cancel
// (calibration in a box once the question is answered, the QC screen on its line), never over the
// run OK started (the QC line, cleared by the count's start, stays clear). A fault that stops the
// board (DD 04 03, the carriage), read while the question stands, is read first: OK then starts
// nothing, as a press under the fault's box would not; the box follows, and the operator is told to
// press again. Exit is drawn disabled while the question stands, and an Exit click handled after the
// key's frame but before the question's turn (made as the frame came) is refused: the screen does
// not close under the question, and OK counts the run.
struct ReagentQuestionCase {
  const char* name;
  RunScreen screen;
  int answer;
  bool faultUnderIt;
  bool exitBeforeItsTurn = false;
};
const ReagentQuestionCase kReagentQuestionCases[] = {
    {"QcRunOk", RunScreen::QcRun, ui::IDOK, false},
    {"QcRunCancel", RunScreen::QcRun, ui::IDCANCEL, false},
    {"QcRunOkUnderACarriageFault", RunScreen::QcRun, ui::IDOK, true},
    {"QcRunOkAfterAnExitClickBeforeItsTurn", RunScreen::QcRun, ui::IDOK, false, true},
    {"CalibrationOk", RunScreen::AutoCalibration, ui::IDOK, false},
    {"CalibrationCancel", RunScreen::AutoCalibration, ui::IDCANCEL, false},
    {"CalibrationOkUnderACarriageFault", RunScreen::AutoCalibration, ui::IDOK, true},
    {"CalibrationOkAfterAnExitClickBeforeItsTurn", RunScreen::AutoCalibration, ui::IDOK, false, true},
};

class ReagentQuestionAtTheKey : public AutoCalibration, public ::testing::WithParamInterface<ReagentQuestionCase> {};

TEST_P(ReagentQuestionAtTheKey, WaitsForItsAnswer) {
  const ReagentQuestionCase& c = GetParam();
  analyzer::Reagents().volumes().DiluentVol = 20.0f;  // below the count key's 30 mL on both screens
  RunScreenUnderTest screen(c.screen, [&](const std::string& sql) { Sql(sql); });
  auto scalar = [&](const std::string& sql) { return Scalar(sql); };
  const bool counts = c.answer == ui::IDOK && !c.faultUnderIt;
  std::string question, line;
  std::vector<std::string> whileStanding, after;
  bool settled = false, exitClicked = false, exitWhileStanding = true;
  size_t before = 0;
  int hook = -1;
  const std::string logRows = "select count(*) from SysLog";
  ASSERT_TRUE(d.RunScript([&] { screen.dialog().DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(screen.Ready(s));
    if (c.exitBeforeItsTurn)
      s.RunUntil([&] {
        // The click reaches the screen as the question's turn comes, before it is shown.
        hook = ui::AddPreTranslateHook([&](ui::Message& m) {
          if (m.message == measurement::FaultBoxes::kMessage && m.hwnd == screen.dialog().Handle() && !exitClicked) {
            exitClicked = true;
            screen.dialog().SendMessage(ui::WM_COMMAND, ui::MakeWParam(ui::IDCANCEL, ui::BN_CLICKED),
                                        static_cast<ui::LParam>(screen.dialog().GetDlgItem(ui::IDCANCEL)->Handle()));
          }
          return false;
        });
        return true;
      });
    before = sim.ReceivedCount();
    sim.PressCountKey();
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000));
    question = s.MessageBoxText();
    // The screen's Exit (the question's own Cancel has the same id).
    s.RunUntil([&] {
      exitWhileStanding = screen.dialog().GetDlgItem(ui::IDCANCEL)->IsWindowEnabled();
      return true;
    });
    for (int i = 0; i < 13; ++i) s.Advance(10000);
    sim.PressCountKey();
    s.RunUntil([] { return false; }, 300);
    s.Advance(10000);
    if (c.faultUnderIt) {
      // Read while the question stands: its system log row is written as it comes.
      const std::string rowsBefore = Scalar(logRows);
      sim.SendRawNow(Frame(0xDD, 0x04, {0x03}));
      ASSERT_TRUE(s.RunUntil([&] { return Scalar(logRows) != rowsBefore; }, 5000));
    }
    whileStanding = Received();
    whileStanding.erase(whileStanding.begin(), whileStanding.begin() + static_cast<std::ptrdiff_t>(before));
    s.AnswerMessageBox(c.answer);
    // Whatever the answer brings (the fault's box, the press told as refused once they are answered),
    // unless the screen has closed.
    for (int guard = 0; guard < 5 && !settled; ++guard) {
      settled = s.RunUntil([&] {
                  return s.MessageBox() != nullptr || screen.dialog().IsEnded() ||
                         (screen.Idle() && screen.Runs(scalar) == (counts ? "1" : "0"));
                }, 15000) &&
                s.MessageBox() == nullptr;
      if (s.MessageBox() != nullptr) {
        after.push_back(s.MessageBoxText());
        s.AnswerMessageBox(ui::IDOK);
      }
    }
    line = screen.Line(s);
    if (hook >= 0)
      s.RunUntil([&] {
        ui::RemovePreTranslateHook(hook);
        return true;
      });
    screen.Leave(s);
  }));
  EXPECT_EQ(question, "Diluent not enough,continue?");
  EXPECT_EQ(exitClicked, c.exitBeforeItsTurn);
  EXPECT_FALSE(exitWhileStanding);
  // Under the question the board was asked nothing (nor told to leave test mode).
  EXPECT_EQ(whileStanding, std::vector<std::string>{});
  const std::string refusal = measurement::KeyRefusalText(measurement::KeyRefusal::UnderBox, 1);
  std::vector<std::string> boxes;
  if (c.faultUnderIt) boxes.push_back("Carriage abnormal!");
  // Without a count the press is to be made again: calibration tells it in a box once the boxes
  // before it are answered, QC on its line.
  if (!counts && c.screen == RunScreen::AutoCalibration) boxes.push_back(refusal);
  EXPECT_EQ(after, boxes);
  EXPECT_EQ(line, !counts && c.screen == RunScreen::QcRun ? refusal : "");
  EXPECT_TRUE(settled);
  EXPECT_EQ(screen.Runs(scalar), counts ? "1" : "0");
  EXPECT_EQ(ReceivedTimes(before, "AA 01"), counts ? 1u : 0u);
  EXPECT_EQ(ReceivedTimes(before, "AA FF"), 0u);
  EXPECT_TRUE(screen.dialog().IsEnded());
}

INSTANTIATE_TEST_SUITE_P(RunScreens, ReagentQuestionAtTheKey, ::testing::ValuesIn(kReagentQuestionCases),
                         [](const ::testing::TestParamInfo<ReagentQuestionCase>& i) { return std::string(i.param.name); });

// The count key 150 ms after Exit, while the board is at work on leaving test mode (it takes 300 ms
// over it here; the screen waits for its answer, or half a second): the screen is closing, so the
// press starts nothing and asks nothing, whether the diluent is low (the question it would raise)
// or not. No count goes to the board after AA 91, no box stands over the closing screen, the screen
// ends and no run is kept.
struct KeyAfterExitCase {
  const char* name;
  RunScreen screen;
  bool diluentLow;
};
const KeyAfterExitCase kKeyAfterExitCases[] = {
    {"QcRun", RunScreen::QcRun, false},
    {"QcRunDiluentLow", RunScreen::QcRun, true},
    {"Calibration", RunScreen::AutoCalibration, false},
    {"CalibrationDiluentLow", RunScreen::AutoCalibration, true},
};

class CountKeyJustAfterExit : public AutoCalibration, public ::testing::WithParamInterface<KeyAfterExitCase> {
 protected:
  void SetUp() override {
    AutoCalibration::SetUp();
    sim.UseProgramClock();
  }
};

TEST_P(CountKeyJustAfterExit, StartsNothingAndAsksNothing) {
  const KeyAfterExitCase& c = GetParam();
  if (c.diluentLow) analyzer::Reagents().volumes().DiluentVol = 20.0f;  // below the count key's 30 mL
  RunScreenUnderTest screen(c.screen, [&](const std::string& sql) { Sql(sql); });
  auto scalar = [&](const std::string& sql) { return Scalar(sql); };
  std::vector<std::string> boxes;
  bool ended = false;
  size_t atExit = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.dialog().DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(screen.Ready(s));
    sim.SetAckDelay(analyzer::cmd::LeaveSampleMode, 300);
    atExit = sim.ReceivedCount();
    s.Press(ui::IDCANCEL);
    RunBoard(s, 150, [] { return false; }, 50);
    // The key's report on the line at once, ahead of the answer the board is still at work on.
    sim.SendRawNow(Frame(analyzer::FrameClassStatus, analyzer::status::CountKey));
    // Every box that comes is answered OK, as an operator would, until the screen has ended.
    for (int guard = 0; guard < 5 && !ended; ++guard) {
      RunBoard(s, 2000, [&] { return screen.dialog().IsEnded() || s.MessageBox() != nullptr; }, 50);
      if (s.MessageBox() != nullptr) {
        boxes.push_back(s.MessageBoxText());
        s.AnswerMessageBox(ui::IDOK);
      }
      ended = screen.dialog().IsEnded();
    }
  }));
  EXPECT_TRUE(ReceivedSince(atExit, "AA 91"));
  EXPECT_EQ(ReceivedTimes(atExit, "AA 01"), 0u);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_TRUE(ended);
  EXPECT_EQ(screen.Runs(scalar), "0");
}

INSTANTIATE_TEST_SUITE_P(RunScreens, CountKeyJustAfterExit, ::testing::ValuesIn(kKeyAfterExitCases),
                         [](const ::testing::TestParamInfo<KeyAfterExitCase>& i) { return std::string(i.param.name); });

// The soak reminder after a run, due from the first sample (a limit of one sample): it comes once
// the end of test is handled, as every box of the count. Left standing 70 s with a count key press
// under it, the press is read while it stands and refused (told on the QC screen's line at once,
// in a box once the reminder is answered on calibration's): the run is stored once, no second
// count starts under the box or after it, and nothing is reset or given up.
class SoakReminderAfterARun : public AutoCalibration, public ::testing::WithParamInterface<RunScreen> {
 protected:
  static constexpr const char* kReminder =
      "To ensure that the instrument continues to work effectively, please execute “Conc. Cleanser Soaking” in the "
      "Service Menu !";
  void SetUp() override {
    AutoCalibration::SetUp();
    sim.UseProgramClock();
    analyzer::Soak.IsOpenSoakTips = 1;
    analyzer::Soak.SetSoakTimes = 1;
    analyzer::Soak.DeviceTestTimes = 0;
  }
  // Answers each box as it comes (its text kept in `told`) until the screen idles with none
  // standing, each wait `ms` at most; false when it did not within five boxes.
  bool AnswerBoxesUntilIdle(ui::TestDriver& s, RunScreenUnderTest& screen, int64_t ms, std::vector<std::string>* told) {
    for (int guard = 0; guard < 5; ++guard) {
      if (RunBoard(s, ms, [&] { return s.MessageBox() != nullptr || screen.Idle(); }) && s.MessageBox() == nullptr)
        return true;
      if (s.MessageBox() != nullptr) {
        told->push_back(s.MessageBoxText());
        s.AnswerMessageBox(ui::IDOK);
      }
    }
    return false;
  }
};

TEST_P(SoakReminderAfterARun, AKeyPressUnderItIsReadAndRefused) {
  RunScreenUnderTest screen(GetParam(), [&](const std::string& sql) { Sql(sql); });
  auto scalar = [&](const std::string& sql) { return Scalar(sql); };
  std::string reminder, line;
  bool stoodAtPress = false, done = false;
  std::vector<std::string> after;
  size_t before = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.dialog().DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(screen.Ready(s));
    s.Advance(3100);
    before = sim.ReceivedCount();
    sim.PressCountKey();
    ASSERT_TRUE(RunBoard(s, 90000, [&] { return s.MessageBox() != nullptr; }, 100));
    reminder = s.MessageBoxText();
    RunBoard(s, 70000, [] { return false; });
    sim.PressCountKey();
    RunBoard(s, 5000, [&] { return screen.Told(s); }, 100);
    line = screen.Line(s);
    stoodAtPress = s.MessageBox() != nullptr && s.MessageBoxText() == reminder;
    s.AnswerMessageBox(ui::IDOK);
    done = AnswerBoxesUntilIdle(s, screen, 90000, &after);
    // Time for a count the press might have left behind to start.
    RunBoard(s, 5000, [] { return false; });
    screen.Leave(s);
  }));
  EXPECT_EQ(reminder, kReminder);
  EXPECT_TRUE(stoodAtPress);
  const std::string refusal = "The key press was not taken: answer the box on the screen, then press the key again!";
  EXPECT_EQ(line, GetParam() == RunScreen::QcRun ? refusal : "");
  EXPECT_EQ(after, GetParam() == RunScreen::AutoCalibration ? std::vector<std::string>{refusal} : std::vector<std::string>{});
  EXPECT_TRUE(done);
  EXPECT_EQ(screen.Runs(scalar), "1");
  EXPECT_EQ(ReceivedTimes(before, "AA 01"), 1u);
  EXPECT_EQ(ReceivedTimes(before, "AA FF"), 0u);
  EXPECT_EQ(analyzer::Soak.DeviceTestTimes, 1u);
  EXPECT_TRUE(screen.dialog().IsEnded());
}

// A rinse is due after the run (one after every sample), and a fault that stops the board (a
// carriage fault) comes before it goes out. The board's bytes are read while the boxes stand, so the
// fault comes: under the rinse question that follows the reminder (OK then starts no rinse on the
// stopped board, and declines nothing); in the pause before the rinse that is no longer asked for
// (declined three times); or while the run's end of test is awaited (the board, stopped, never
// answers it: the end is given up, the board reset, and the reminder follows), whether the rinse
// would then be asked for or start after its pause. The rinse is
// withdrawn: nothing is asked or sent, the samples since the last rinse and the declines stay as they
// were, so it is due again after the next sample; the fault's box is shown, and the run kept.
TEST_P(SoakReminderAfterARun, AFaultThatStopsTheBoardWithdrawsTheRinse) {
  const std::string question = "System will rinse automatically, please wait after confirmation";
  const std::string fault = "Carriage abnormal!";
  const std::string endNotAnswered = "The analyzer did not answer the end of test!";
  const bool calibration = GetParam() == RunScreen::AutoCalibration;
  const std::vector<std::string> afterTheEnd = calibration ? std::vector<std::string>{fault, kReminder, endNotAnswered}
                                                           : std::vector<std::string>{fault, kReminder};
  const struct {
    const char* name;
    int declined;  // before the run
    bool atTheEndOfTest;
    std::vector<std::string> before, after;  // the boxes until the fault (the last one standing), after it
  } cases[] = {
      {"under the rinse question", 0, false, {kReminder, question}, {fault}},
      {"in the pause before the rinse", 3, false, {kReminder}, {fault}},
      {"while the end of test is awaited", 0, true, {}, afterTheEnd},
      {"while the end of test is awaited, declined three times", 3, true, {}, afterTheEnd},
  };
  Sql("update SysSetting set AutoCleanTime=1");
  auto scalar = [&](const std::string& sql) { return Scalar(sql); };
  const std::string logRows = "select count(*) from SysLog";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from LJQCSet");
    Sql("delete from LJQCRunResult");
    Sql("delete from AutoCalibration");
    analyzer::Soak.TestsSinceAutoClean = 0;
    analyzer::Soak.RinsePromptsDeclined = c.declined;
    RunScreenUnderTest screen(GetParam(), [&](const std::string& sql) { Sql(sql); });
    std::vector<std::string> before, after;
    bool done = false;
    size_t atKey = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.dialog().DoModal(); }, [&](ui::TestDriver& s) {
      ASSERT_TRUE(screen.Ready(s));
      s.Advance(3100);
      if (c.atTheEndOfTest) sim.WithholdNext(analyzer::cmd::EndOfCount);
      atKey = sim.ReceivedCount();
      sim.PressCountKey();
      // Up to the fault the program clock stands still: the board answers at once, and the rinse's
      // pause does not run out.
      if (c.atTheEndOfTest) ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(atKey, "AA 11"); }, 15000));
      for (size_t n = 0; n < c.before.size(); ++n) {
        if (n > 0) s.AnswerMessageBox(ui::IDOK);
        ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
        before.push_back(s.MessageBoxText());
      }
      // The fault: its system log row is written as it comes.
      const std::string rowsBefore = Scalar(logRows);
      sim.SendRawNow(Frame(0xDD, c.atTheEndOfTest ? 0x04 : 0x61, {0x03}));
      ASSERT_TRUE(s.RunUntil([&] { return Scalar(logRows) != rowsBefore; }, 5000));
      if (!c.before.empty()) s.AnswerMessageBox(ui::IDOK);
      done = AnswerBoxesUntilIdle(s, screen, 90000, &after);
      // Time for a rinse the answer or the pause might have started to go out.
      RunBoard(s, 5000, [] { return false; });
      screen.Leave(s);
    }));
    EXPECT_EQ(before, c.before);
    EXPECT_EQ(after, c.after);
    EXPECT_TRUE(done);
    EXPECT_EQ(screen.Runs(scalar), "1");
    EXPECT_EQ(ReceivedTimes(atKey, "AA 40"), 0u);
    // Neither started (which would count the samples afresh) nor declined.
    EXPECT_EQ(analyzer::Soak.TestsSinceAutoClean, 1);
    EXPECT_EQ(analyzer::Soak.RinsePromptsDeclined, c.declined);
    EXPECT_TRUE(screen.dialog().IsEnded());
  }
}

INSTANTIATE_TEST_SUITE_P(RunScreens, SoakReminderAfterARun, ::testing::Values(RunScreen::QcRun, RunScreen::AutoCalibration),
                         [](const ::testing::TestParamInfo<RunScreen>& i) {
                           return i.param == RunScreen::QcRun ? "QcRun" : "AutoCalibration";
                         });

// After ten requests for a damaged histogram the next damaged one is told in the window's own
// plain box (not the program's), once its frame is handled. Left standing 180 s, past the count's
// time-out, the count is given up as ever ("Test time out!" once the box is answered), and the
// board's answer to the reset after it is read while the box stands: the analyzer is never said
// to be silent, and the screen is ready for the next calibrator.
TEST_F(AutoCalibration, ChecksumBoxLeftStandingHoldsNoAnswerOfTheBoard) {
  sim.UseProgramClock();
  const double targets[5] = {7.2, 4.5, 135, 88, 220};
  AddBatch("CALC", 0, targets);
  CCalibAuto screen;
  std::string standing;
  bool plain = false, done = false;
  std::vector<std::string> boxes;
  size_t before = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    ASSERT_TRUE(RunBoard(s, 10000, [&] { return screen.Cycle().ready() && screen.Cycle().sampleMode(); }));
    Load(s, screen, "CALC");
    s.Advance(3100);
    sim.CorruptNext(boardsim::Target::Plt, 11);
    before = sim.ReceivedCount();
    sim.PressCountKey();
    ASSERT_TRUE(RunBoard(s, 60000, [&] { return s.MessageBox() != nullptr; }, 100));
    standing = s.MessageBoxText();
    plain = dynamic_cast<CMessageBox*>(s.MessageBox()) == nullptr;
    RunBoard(s, 180000, [] { return false; });
    for (int guard = 0; guard < 5 && !done; ++guard) {
      if (s.MessageBox() != nullptr) {
        boxes.push_back(s.MessageBoxText());
        s.AnswerMessageBox(ui::IDOK);
      }
      done = RunBoard(s, 30000, [&] {
               return s.MessageBox() != nullptr ||
                      (screen.Cycle().TakesKey() && !screen.Cycle().resetAwaited() && !screen.Busy());
             }) && s.MessageBox() == nullptr;
    }
    Leave(s, screen);
  }));
  EXPECT_EQ(standing, "PLT data checksum error！");
  EXPECT_TRUE(plain);
  EXPECT_EQ(boxes, (std::vector<std::string>{"PLT data checksum error！", "Test time out!"}));
  EXPECT_TRUE(done);
  EXPECT_EQ(screen.RunCount(), 0);
  EXPECT_EQ(ReceivedTimes(before, "AA FF"), 1u);
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace
