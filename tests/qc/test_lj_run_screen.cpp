// The L-J run screen over the board simulator: control samples from the count key to the run
// table, the Westgard verdicts and the stored rows, with a control that shifts upwards and trips
// the rules it should; the refusals at the count key and the deletion of a run; what the message
// line says of a sample and of an analyzer that does not answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "analyzer/frame.h"
#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "core/value_format.h"
#include "measurement/screen/board_reports.h"
#include "measurement/zentil_call.h"
#include "analyzer/command_catalogue.h"
#include "platform/sys/file_io.h"
#include "tests/support/board_took.h"
#include "tests/support/io_faults.h"
#include "tests/support/rinse_finished_key.h"
#include "qc/lj_qc_run.h"
#include "qc/lj_run_result.h"
#include "measurement/screen/message_line.h"
#include "qc_screen_fixture.h"
#include "tests/support/program_display.h"
#include "tools/boardsim/control_profiles.h"

namespace {

using qc::CLJQCRun;

class LjRunScreen : public QcScreenTest {
 protected:
  // File 1: batch C-2026, WBC target 7.5 SD 0.3, RBC, HGB, PLT under QC without targets, the
  // other parameters not under QC; rules 1 and 2 on. The X-R file 1 has the batch in other
  // letter case and room for four runs.
  void SetUpFile() {
    Sql("insert into LJQCSet values(1,'C-2026','2099-12-31'," + Values() + ",1,1,0,0," + Chosen() + ")");
    Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(1,'c-2026','2099-12-31',2,2)");
  }
  static std::string Values() {
    std::string v = "7.5,0.3";
    for (int i = 1; i < 20; ++i) v += ",0,0";
    return v;
  }
  static std::string Chosen() {
    std::string q;
    for (int i = 1; i <= 20; ++i) q += std::string(i > 1 ? "," : "") + (i == 1 || i == 8 || i == 9 || i == 16 ? "1" : "0");
    return q;
  }
  bool WaitReady(ui::TestDriver& s, CLJQCRun& screen) {
    return s.RunUntil([&] { return screen.cycle().ready() && screen.cycle().sampleMode(); }, 5000);
  }
  // The screen shows one more run than `columns` and is ready for the next count.
  static bool CountedOneMore(CLJQCRun& screen, int columns) {
    return screen.usedColumns() == columns + 1 && screen.cycle().ready() &&
           screen.cycle().state() == measurement::CycleState::Idle;
  }
  // After a rinse given up: the next sample is counted, its own rinse declined, and the screen is
  // ready again with the sample in the fifth column.
  bool CountNextDecliningRinse(ui::TestDriver& s, CLJQCRun& screen) {
    sim_->PressCountKey();
    if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) s.AnswerMessageBox(ui::IDCANCEL);
    return s.RunUntil(
        [&] {
          return screen.usedColumns() == 5 && screen.cycle().ready() &&
                 screen.cycle().state() == measurement::CycleState::Idle;
        },
        15000);
  }
  // Counts one control sample; returns the texts of the boxes shown while it ran.
  std::vector<std::string> CountOne(ui::TestDriver& s, CLJQCRun& screen) {
    const int before = screen.usedColumns();
    sim_->PressCountKey();
    std::vector<std::string> boxes;
    const bool done = s.RunUntil(
        [&] {
          if (s.MessageBox()) return true;
          return screen.usedColumns() > before && screen.cycle().state() == measurement::CycleState::Idle &&
                 screen.cycle().ready();
        },
        15000);
    EXPECT_TRUE(done) << "state " << static_cast<int>(screen.cycle().state());
    while (s.MessageBox()) {
      boxes.push_back(s.MessageBoxText());
      s.AnswerMessageBox(ui::IDOK);
      s.RunUntil([&] {
        return s.MessageBox() != nullptr || (screen.usedColumns() > before && screen.cycle().ready() &&
                                             screen.cycle().state() == measurement::CycleState::Idle);
      }, 15000);
    }
    return boxes;
  }
  void Leave(ui::TestDriver& s, CLJQCRun& screen) {
    s.Press(ui::IDCANCEL);
    s.Advance(600);
    s.RunUntil([&] { return screen.IsEnded(); }, 3000);
  }
};

TEST_F(LjRunScreen, AShiftingControlTripsTheRulesAndEveryRunIsStored) {
  SetUpFile();
  boardsim::ControlSeries series;
  series.level = boardsim::ControlLevel::Normal;  // WBC 7.5
  series.shift = 0.30f;                           // 9.75 from the second sample on
  series.shiftFrom = 2;
  sim_->SetProfileSource([series](uint32_t n) { return boardsim::ControlSample(series, n); });
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::vector<std::vector<std::string>> boxes;
  std::string batch, expiry, firstNo, thirdNo, lymCell, wbcCell;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            for (int i = 0; i < 3; ++i) boxes.push_back(CountOne(s, screen));
                            batch = s.Text(qc::IDC_LJ_RUN_BATCH);
                            expiry = s.Text(qc::IDC_LJ_RUN_EXPIRY);
                            firstNo = screen.grid().GetItemText(0, 3);
                            thirdNo = screen.grid().GetItemText(0, 5);
                            lymCell = screen.grid().GetItemText(4, 3);
                            wbcCell = screen.grid().GetItemText(3, 3);
                            Shot("lj_run_three_runs_en");
                            Leave(s, screen);
                          }));
  EXPECT_EQ(batch, "C-2026");
  EXPECT_EQ(expiry, "2099-12-31");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(boxes[0].empty()) << boxes[0].front();
  EXPECT_EQ(boxes[1], (std::vector<std::string>{"Item WBC is out of control:Once exceed 3SD"}));
  EXPECT_EQ(boxes[2], (std::vector<std::string>{"Item WBC is out of control:Once exceed 3SD",
                                                "Item WBC is out of control:Consecutive twice exceed 2SD"}));
  EXPECT_EQ(firstNo, "1");
  EXPECT_EQ(thirdNo, "3");
  EXPECT_EQ(lymCell, "");  // LYM# not under QC
  // The first run lies near the control's 7.5, within 3 SD of the target.
  const double wbc1 = std::atof(wbcCell.c_str());
  EXPECT_NEAR(wbc1, 7.5, 0.9);

  // Every stored column of the three runs.
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where QcFileNo=1"), "3");
  const std::string others =
      Scalar("select count(*) from LJQCRunResult where LYMA=-2 and MONA=-2 and GRAA=-2 and LYMP=-2 and MONP=-2 and "
             "GRAP=-2 and MCHC=-2 and MCH=-2 and MCV=-2 and RDWCV=-2 and RDWSD=-2 and HCT=-2 and MPV=-2 and PDW=-2 "
             "and PCT=-2 and PLCR=-2");
  EXPECT_EQ(others, "3");
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where TestDate='" + Today() +
                   "' and WBCUnit='10^9/L' and RBCUnit='10^12/L' and HGBUnit='g/L' and MCHCUnit='g/L' and HCTUnit='%' "
                   "and PLTUnit='10^9/L' and PCTUnit='%'"),
            "3");
  const std::regex time(R"(\d\d:\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(Scalar("select TestTime from LJQCRunResult limit 1"), time));
  // The counted values: the control's, then 30 % higher (RBC 4.5, HGB 135, PLT 230).
  const double rbc1 = std::atof(Scalar("select RBC from LJQCRunResult order by rowid limit 1").c_str());
  const double hgb1 = std::atof(Scalar("select HGB from LJQCRunResult order by rowid limit 1").c_str());
  const double plt1 = std::atof(Scalar("select PLT from LJQCRunResult order by rowid limit 1").c_str());
  const double wbc3 = std::atof(Scalar("select WBC from LJQCRunResult order by rowid limit 1 offset 2").c_str());
  EXPECT_NEAR(rbc1, 4.5, 0.45);
  EXPECT_NEAR(hgb1, 135, 14);
  EXPECT_NEAR(plt1, 230, 25);
  EXPECT_NEAR(wbc3 / wbc1, 1.3, 0.05);
  EXPECT_NEAR(std::atof(Scalar("select WBC from LJQCRunResult order by rowid limit 1").c_str()), wbc1, 0.01);
  // The X-R file of the same number and batch (letter case aside) took a copy of each run.
  EXPECT_EQ(Scalar("select count(*) from XRQCRunResult where QcFileNo=1 and LYMA=-2"), "3");

  // The board: test mode, then per sample start, header and three histograms for two counts,
  // end of test; test mode left at Exit.
  const std::vector<std::string> frames = Received();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), "AA 90");
  EXPECT_EQ(frames.back(), "AA 91");
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "AA 01"), 3);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "AA 00"), 3);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "AA 11"), 3);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "BB 03"), 6);
}

TEST_F(LjRunScreen, CountKeyRefusalsAndAnExpiredFileMakeNoCount) {
  // No settings row: no batch, the key press asks for the material and starts nothing.
  {
    CLJQCRun screen(nullptr);
    screen.QcFileNo = 2;
    std::vector<std::string> texts;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              sim_->PressCountKey();
                              texts = DrainBoxes(s, 2000);
                              s.Press(ui::IDCANCEL);
                              s.Advance(600);
                              s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                            }));
    EXPECT_EQ(texts, (std::vector<std::string>{"Please set QC material first!"}));
    const std::vector<std::string> frames = Received();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "AA 01"), 0);
  }
  // Expired yesterday: the warning, and the board is never put into test mode.
  Sql("insert into LJQCSet(QcFileNo,BatchNo,ExpDate) values(3,'B','2020-01-01')");
  const std::ptrdiff_t before = static_cast<std::ptrdiff_t>(Received().size());
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 3;
  std::vector<std::string> texts;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            texts = DrainBoxes(s, 2000);
                            s.Press(ui::IDCANCEL);
                            s.Advance(600);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(texts, (std::vector<std::string>{"Quality control material has expired, please change it!"}));
  EXPECT_TRUE(screen.expired());
  const std::vector<std::string> all = Received();
  EXPECT_EQ(std::count(all.begin() + static_cast<long>(before), all.end(), "AA 90"), 0);
}

TEST_F(LjRunScreen, DeletingARunColumnRemovesItsRowsAndRenumbers) {
  SetUpFile();
  // A run of another file at the same second must stay.
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::string no1, no2, col5;
  std::vector<std::string> question;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            for (int i = 0; i < 2; ++i) {
                              CountOne(s, screen);
                              s.Advance(1000);  // runs a second apart
                            }
                            const std::string date = screen.grid().GetItemText(1, 3);
                            const std::string time = screen.grid().GetItemText(2, 3);
                            Sql("insert into LJQCRunResult(QcFileNo,TestDate,TestTime,WBC) values(2,'" + date + "','" +
                                time + "',7)");
                            // The targets column: nothing happens.
                            s.RunUntil([&] { screen.grid().SetSelectedRange(3, 1, 3, 1); return true; });
                            s.Press(qc::IDC_LJ_RUN_DELETE);
                            EXPECT_EQ(s.MessageBox(), nullptr);
                            s.RunUntil([&] { screen.grid().SetSelectedRange(3, 3, 3, 3); return true; });
                            s.Press(qc::IDC_LJ_RUN_DELETE);
                            question = DrainBoxes(s, 1000);
                            no1 = screen.grid().GetItemText(0, 3);
                            no2 = screen.grid().GetItemText(0, 4);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(question, (std::vector<std::string>{"Are you sure to delete selected data?"}));
  EXPECT_EQ(no1, "1");
  EXPECT_EQ(no2, "");
  EXPECT_EQ(screen.usedColumns(), 4);
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where QcFileNo=1"), "1");
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where QcFileNo=2"), "1");
  EXPECT_EQ(Scalar("select count(*) from XRQCRunResult where QcFileNo=1"), "1");
}

// Without the library a control sample has no result: no box holds the count (nobody need be at
// the screen), the message line and the system log say once per sample that there is no result,
// and no QC point is made of values that were never computed.
TEST_F(LjRunScreen, AMissingLibraryStoresNothingAndSaysSoOncePerSample) {
  SetUpFile();
  measurement::SetZentilLibraryPath("/nonexistent/libZentil.so");
  Sql("delete from SysLog");
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::vector<std::string> boxes, lines;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            for (int n = 0; n < 2; ++n) {
                              const std::ptrdiff_t before = static_cast<std::ptrdiff_t>(Received().size());
                              sim_->PressCountKey();
                              // The sample ends: AA 11 went out and the screen is ready again.
                              s.RunUntil(
                                  [&] {
                                    if (s.MessageBox() != nullptr) return true;
                                    const std::vector<std::string> rx = Received();
                                    return std::find(rx.begin() + before, rx.end(), "AA 11") != rx.end() &&
                                           screen.cycle().state() == measurement::CycleState::Idle &&
                                           screen.cycle().ready();
                                  },
                                  20000);
                              for (const std::string& b : DrainBoxes(s, 300)) boxes.push_back(b);
                              lines.push_back(s.Text(qc::IDC_QC_RUN_MESSAGE));
                            }
                            Leave(s, screen);
                          }));
  EXPECT_EQ(boxes, std::vector<std::string>{});
  const std::string notice = "No result: the algorithm library could not be used";
  EXPECT_EQ(lines, (std::vector<std::string>{notice, notice}));
  EXPECT_EQ(Scalar("select group_concat(Event || '|' || Result, ',') from SysLog"),
            "L-J QC(QC 1)|" + notice + " (Load Zentil.dll failed!),L-J QC(QC 1)|" + notice + " (Load Zentil.dll failed!)");
  EXPECT_EQ(screen.usedColumns(), 3);
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult"), "0");
  EXPECT_EQ(Scalar("select count(*) from XRQCRunResult"), "0");
}

}  // namespace

namespace {

// A count that never ends: Exit and Delete are not offered while it runs; the time-out aborts it,
// keeps the trace, and the screen is ready and can be left again.
TEST_F(LjRunScreen, ATimeOutAbortsTheBoardsCountAndKeepsTheTrace) {
  SetUpFile();
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::vector<std::string> texts;
  bool readyAfter = false, resetBeforeBox = false;
  std::vector<bool> before, during, after;  // Exit, Delete
  auto buttons = [](ui::TestDriver& s) {
    return std::vector<bool>{s.Enabled(ui::IDCANCEL), s.Enabled(qc::IDC_QC_RUN_DELETE)};
  };
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            before = buttons(s);
                            sim_->DropNext(boardsim::Target::RunHeader, 100);  // the count never ends
                            sim_->PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return screen.cycle().state() == measurement::CycleState::Header; }, 20000));
                            during = buttons(s);
                            const size_t from = Received().size();
                            s.Advance(119000);
                            s.Advance(1200);
                            // The board is reset before the box: the box does not hold it back,
                            // the reset reaches the board while the box still stands (the frame
                            // may still be on the line the moment the box appears).
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            resetBeforeBox = support::WaitBoardTook(s, *sim_, analyzer::cmd::Reset, from, 30000) &&
                                             s.MessageBox() != nullptr;
                            texts = DrainBoxes(s, 2000);
                            s.RunUntil([&] { return screen.cycle().ready(); }, 5000);
                            readyAfter = screen.cycle().ready();
                            after = buttons(s);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(texts, (std::vector<std::string>{"Test time out!"}));
  EXPECT_TRUE(resetBeforeBox);
  // Exit and Delete would do nothing while the sample is on the board: they are not offered.
  EXPECT_EQ(before, (std::vector<bool>{true, true}));
  EXPECT_EQ(during, (std::vector<bool>{false, false}));
  EXPECT_EQ(after, (std::vector<bool>{true, true}));
  const std::vector<std::string> frames = Received();
  EXPECT_NE(std::find(frames.begin(), frames.end(), "AA FF"), frames.end());  // the board's count is aborted
  EXPECT_TRUE(readyAfter);
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult"), "0");
  bool traceKept = false;
  const std::filesystem::path log = program_->path() / "Log";
  if (std::filesystem::exists(log))
    for (const auto& e : std::filesystem::directory_iterator(log))
      traceKept = traceKept || e.path().filename().string().find("LJTOserialdata.txt") != std::string::npos;
  EXPECT_TRUE(traceKept);
}

}  // namespace

namespace {

// The stored history takes part in the rules: six stored runs above the target and the new one
// make seven on one side; with one of them invalid there are only six usable runs.
// The stored runs are judged in the unit of the file's targets (the units of the moment), each
// taken from the unit it was stored in: runs stored in 10^2/uL below a target since moved to
// 10^9/L stay below it, and runs stored in 10^9/L above a target since moved to 10^2/uL stay above.
TEST_F(LjRunScreen, StoredRunsTakePartInTheRulesAndInvalidOnesDoNot) {
  const std::string broken = "Item WBC is out of control:Consecutive 7 times at the same side of bias";
  struct Case {
    const char* what;
    bool oneInvalid;
    const char* storedValue;  // six stored runs
    const char* storedUnit;   // their WBC unit column, NULL for none
    const char* unitNow;      // WBC in the units row
    const char* target;       // WBC target and SD of the file, in unitNow
    std::vector<std::string> expected;
  } cases[] = {
      {"six above, units unknown", false, "7.1", nullptr, "10^9/L", "7.0,0.3", {broken}},
      {"one of them invalid", true, "7.1", nullptr, "10^9/L", "7.0,0.3", {}},
      {"six below in 10^2/uL, the file now in 10^9/L", false, "69", "'10^2/uL'", "10^9/L", "7.0,0.3", {}},
      {"six above in 10^9/L, the file now in 10^2/uL", false, "7.1", "'10^9/L'", "10^2/uL", "70,3", {broken}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sql("delete from LJQCSet");
    Sql("delete from LJQCRunResult");
    Sql(StrPrintf("update ParasUnit set WBC='%s'", c.unitNow));
    std::string v = c.target;
    for (int i = 1; i < 20; ++i) v += ",0,0";
    std::string q;
    for (int i = 1; i <= 20; ++i) q += i == 1 ? "1" : ",0";
    Sql("insert into LJQCSet values(1,'C-1','2099-12-31'," + v + ",0,0,0,1," + q + ")");
    for (int i = 0; i < 6; ++i)
      Sql(StrPrintf("insert into LJQCRunResult(QcFileNo,TestDate,TestTime,WBC,WBCUnit) values(1,'2026-01-0%d','08:00:00',%s,%s)",
                    i + 1, c.oneInvalid && i == 3 ? "-1" : c.storedValue, c.storedUnit ? c.storedUnit : "NULL"));
    // Runs of another file never count.
    Sql("insert into LJQCRunResult(QcFileNo,TestDate,TestTime,WBC) values(2,'2026-01-09','08:00:00',6.0)");
    // The normal control: WBC 7.5, above the target.
    sim_->SetProfileSource([](uint32_t n) { return boardsim::ControlSample(boardsim::ControlSeries{}, n); });
    CLJQCRun screen(nullptr);
    screen.QcFileNo = 1;
    std::vector<std::string> boxes;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              boxes = CountOne(s, screen);
                              Leave(s, screen);
                            }));
    EXPECT_EQ(boxes, c.expected);
  }
  Sql("update ParasUnit set WBC='10^9/L'");
}

}  // namespace

namespace {

// With a rinse after every sample: three postponements, then the rinse starts by itself two
// seconds after the fourth sample, and the board's end of rinse is announced.
TEST_F(LjRunScreen, ARinsePostponedThreeTimesStartsByItself) {
  SetUpFile();
  Sql("update SysSetting set AutoCleanTime=1");
  analyzer::Soak.TestsSinceAutoClean = 0;
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::vector<std::string> questions, afterFourth, finished;
  size_t rinsesBefore = 0, rinsesAfter = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            for (int i = 0; i < 4; ++i) {
                              const int before = screen.usedColumns();
                              sim_->PressCountKey();
                              auto done = [&] {
                                return screen.usedColumns() > before && screen.cycle().ready() &&
                                       screen.cycle().state() == measurement::CycleState::Idle;
                              };
                              for (int guard = 0; guard < 10; ++guard) {
                                ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr || done(); }, 15000));
                                if (!s.MessageBox()) break;
                                (i < 3 ? questions : afterFourth).push_back(s.MessageBoxText());
                                s.AnswerMessageBox(ui::IDCANCEL);
                              }
                              s.Advance(1000);
                            }
                            auto count = [&] {
                              const std::vector<std::string> f = Received();
                              return static_cast<size_t>(std::count(f.begin(), f.end(), "AA 40"));
                            };
                            rinsesBefore = count();
                            s.Advance(2000);
                            s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000);
                            finished = DrainBoxes(s, 1000);
                            rinsesAfter = count();
                            Leave(s, screen);
                          }));
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[0], "System will rinse automatically, please wait after confirmation");
  EXPECT_TRUE(afterFourth.empty());
  EXPECT_EQ(rinsesBefore, 0u);
  EXPECT_EQ(rinsesAfter, 1u);
  EXPECT_EQ(finished, (std::vector<std::string>{
                          "Rinsing finished, press aspirate key to continue with sample test or press \"Exit\" to exit"}));
}

}  // namespace

namespace {

// After the automatic rinse the box "Rinsing finished, press aspirate key ..." stands past the
// sample mode's deadline (the operator reads it), and the operator then does as it says: presses
// the analyzer's key. The board's answer to the sample mode, asked for as the rinse ended, is taken
// while the box stands: no analyzer that does not answer is told, no reset goes out, and the one
// press closes the box and counts the next control.
TEST_F(LjRunScreen, TheKeyUnderRinsingFinishedCountsTheNextControl) {
  SetUpFile();
  Sql("update SysSetting set AutoCleanTime=1");
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  support::KeyUnderRinseFinished box;
  std::string lineUnder;
  bool counted = false;
  std::vector<std::string> afterKey;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            sim_->PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                            size_t atKey = 0;
                            int columns = 0;
                            box = support::PressKeyUnderRinseFinished(s, [&] {
                              lineUnder = s.Text(qc::IDC_QC_RUN_MESSAGE);
                              atKey = Received().size();
                              columns = screen.usedColumns();
                              sim_->PressCountKey();
                            });
                            counted = s.RunUntil([&] { return CountedOneMore(screen, columns); }, 15000);
                            const std::vector<std::string> rx = Received();
                            afterKey.assign(rx.begin() + static_cast<std::ptrdiff_t>(atKey), rx.end());
                            Leave(s, screen);
                          }));
  const std::string finished =
      "Rinsing finished, press aspirate key to continue with sample test or press \"Exit\" to exit";
  EXPECT_EQ(box.finished, finished);
  EXPECT_EQ(box.stillShown, finished);
  EXPECT_EQ(lineUnder, "");
  EXPECT_TRUE(box.closed);
  EXPECT_EQ(box.again, "System will rinse automatically, please wait after confirmation");
  EXPECT_TRUE(counted);
  EXPECT_EQ(std::count(afterKey.begin(), afterKey.end(), "AA 01"), 1);
  EXPECT_EQ(std::count(afterKey.begin(), afterKey.end(), "AA FF"), 0);
  EXPECT_TRUE(screen.IsEnded());
}

// A box over "Rinsing finished ..." while it stands: a board fault's (its box opens over the rinse
// box) or a question of another part of the program's. The analyzer's key pressed then closes
// neither box and counts no control: the press is refused in the message line (and the fault is in
// the system log). Once the box over it is answered the key closes the rinse box and counts.
class LjRunKeyUnderABoxOverRinsingFinished : public LjRunScreen,
                                             public ::testing::WithParamInterface<support::OverRinseBox> {};

TEST_P(LjRunKeyUnderABoxOverRinsingFinished, IsRefused) {
  const support::OverRinseBox over = GetParam();
  SetUpFile();
  Sql("update SysSetting set AutoCleanTime=1");
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  support::BoxOverRinseFinished box;
  const std::string refusal = measurement::KeyRefusalText(measurement::KeyRefusal::UnderBox, 1);
  size_t atKey = 0;
  int columns = 0;
  bool counted = false;
  std::vector<std::string> afterKey;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            sim_->PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                            box = support::PressKeyUnderABoxOverRinseFinished(
                                s,
                                [&] {
                                  if (over == support::OverRinseBox::Fault) sim_->ReportCouplerFault(2);
                                  else support::AskOverTheRinseBox(&screen);
                                },
                                [&] {
                                  atKey = Received().size();
                                  columns = screen.usedColumns();
                                  sim_->PressCountKey();
                                },
                                [&] { return s.Text(qc::IDC_QC_RUN_MESSAGE) == refusal; },
                                [&] {
                                  // The press once the board is back from the fault's reset.
                                  s.RunUntil([&] { return screen.cycle().TakesKey(); }, 15000);
                                  sim_->PressCountKey();
                                });
                            counted = s.RunUntil([&] { return CountedOneMore(screen, columns); }, 15000);
                            const std::vector<std::string> rx = Received();
                            afterKey.assign(rx.begin() + static_cast<std::ptrdiff_t>(atKey), rx.end());
                            Leave(s, screen);
                          }));
  const std::string finished =
      "Rinsing finished, press aspirate key to continue with sample test or press \"Exit\" to exit";
  support::ExpectTheBoxStoodOverTheRinseBox(box, over, finished, box.over, {});
  EXPECT_TRUE(counted);
  // One control counted: the second press's.
  EXPECT_EQ(std::count(afterKey.begin(), afterKey.end(), "AA 01"), 1);
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Liquid syringe abnormal'"),
            over == support::OverRinseBox::Fault ? "1" : "0");
  EXPECT_TRUE(screen.IsEnded());
}

INSTANTIATE_TEST_SUITE_P(FaultOrQuestion, LjRunKeyUnderABoxOverRinsingFinished,
                         ::testing::Values(support::OverRinseBox::Fault, support::OverRinseBox::Question),
                         [](const ::testing::TestParamInfo<support::OverRinseBox>& i) {
                           return i.param == support::OverRinseBox::Fault ? "Fault" : "Question";
                         });

// A control that breaks a rule and fills the X-R file of its batch: the rule's box and the X-R
// file's are left standing 70 s. The run is stored before they show; the board's answers are read
// while they stand (the end of test is answered, no reset goes out, nothing is told as
// unanswered), and once they are answered the next press counts the next control.
TEST_F(LjRunScreen, TheRunsBoxesLeftStandingHoldNeitherTheBoardNorTheRun) {
  // WBC target 5.0 SD 0.3 with rule 1 alone: the normal control's 7.5 is beyond 3 SD. The X-R
  // file of the batch is full already.
  std::string v = "5.0,0.3";
  for (int i = 1; i < 20; ++i) v += ",0,0";
  std::string q;
  for (int i = 1; i <= 20; ++i) q += i == 1 ? "1" : ",0";
  Sql("insert into LJQCSet values(1,'C-9','2099-12-31'," + v + ",1,0,0,0," + q + ")");
  Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(1,'C-9','2099-12-31',1,1)");
  Sql("insert into XRQCRunResult(QcFileNo,TestDate,TestTime,WBC) values(1,'2026-01-01','08:00:00',7)");
  sim_->SetProfileSource([](uint32_t n) { return boardsim::ControlSample(boardsim::ControlSeries{}, n); });
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  BoxLeftStanding standing;
  bool counted = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            standing = PressAndLeaveTheBoxStanding(
                                s, screen, "select count(*) from LJQCRunResult where QcFileNo=1");
                            const int columns = screen.usedColumns();
                            sim_->PressCountKey();
                            auto done = [&] { return CountedOneMore(screen, columns); };
                            for (int guard = 0; guard < 10; ++guard) {
                              s.RunUntil([&] { return s.MessageBox() != nullptr || done(); }, 15000);
                              if (!s.MessageBox()) break;
                              s.AnswerMessageBox(ui::IDOK);
                            }
                            counted = done();
                            Leave(s, screen);
                          }));
  ExpectTheBoxHeldNeitherTheBoardNorTheRun(standing);
  EXPECT_EQ(standing.boxes, (std::vector<std::string>{"Item WBC is out of control:Once exceed 3SD",
                                                      "X-R QC number has reached the max value"}));
  // The broken rule is in the system log too, as its box said it, with the run it was found in.
  EXPECT_EQ(Scalar("select Result from SysLog where Event='L-J QC(QC 1)' order by rowid limit 1"),
            "Item WBC is out of control:Once exceed 3SD");
  EXPECT_TRUE(counted);
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where QcFileNo=1"), "2");
  EXPECT_TRUE(screen.IsEnded());
}

// An end-of-rinse answer that no rinse of this screen asked for (the board repeating itself)
// ends nothing: no reagent booked, no "Rinsing finished" and no return to sample mode sent.
TEST_F(LjRunScreen, AnUnaskedEndOfRinseBooksNothing) {
  SetUpFile();
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  float diluentBefore = 0, diluentAfter = 0;
  size_t sampleModesBefore = 0, sampleModesAfter = 0;
  bool boxShown = true;
  auto sampleModes = [&] {
    const std::vector<std::string> f = Received();
    return static_cast<size_t>(std::count(f.begin(), f.end(), "AA 90"));
  };
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            diluentBefore = analyzer::Reagents().volumes().DiluentVol;
                            sampleModesBefore = sampleModes();
                            const analyzer::CommandFrame f = analyzer::BuildCommandFrame(0xAA, 0x40, 0xFF);
                            sim_->SendRaw(std::vector<uint8_t>(f.begin(), f.end()));
                            s.RunUntil([&] { return s.MessageBox() != nullptr; }, 1500);
                            boxShown = s.MessageBox() != nullptr;
                            if (boxShown) s.AnswerMessageBox(ui::IDOK);
                            diluentAfter = analyzer::Reagents().volumes().DiluentVol;
                            sampleModesAfter = sampleModes();
                            Leave(s, screen);
                          }));
  EXPECT_FALSE(boxShown);
  EXPECT_EQ(diluentAfter, diluentBefore);
  EXPECT_EQ(sampleModesAfter, sampleModesBefore);
}

}  // namespace

namespace {

// A fault report while the automatic rinse runs: the board has stopped, so the rinse is given up
// at the fault and booked (the board may have rinsed); the next sample is counted at once.
TEST_F(LjRunScreen, RinseStoppedByAFaultIsGivenUpAtTheFault) {
  SetUpFile();
  Sql("update SysSetting set AutoCleanTime=1");
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::vector<std::string> boxes;
  bool counted = false;
  float beforeRinse = 0, afterFault = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            sim_->RefuseNext(0x40, 3);  // DD 40 03: "Carriage abnormal!", no AA 40 FF
                            sim_->PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                            s.RunUntil([&] {
                              beforeRinse = analyzer::Reagents().volumes().DiluentVol;
                              return true;
                            });
                            boxes = DrainBoxes(s, 3000);  // the rinse question, then the fault
                            s.RunUntil([&] {
                              afterFault = analyzer::Reagents().volumes().DiluentVol;
                              return true;
                            });
                            // The next sample is counted at once; its own rinse is declined.
                            counted = CountNextDecliningRinse(s, screen);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"System will rinse automatically, please wait after confirmation",
                                             "Carriage abnormal!"}));
  EXPECT_NEAR(beforeRinse - afterFault, 17.68f, 0.01f);
  EXPECT_TRUE(counted);
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where QcFileNo=1"), "2");
  EXPECT_TRUE(screen.IsEnded());
}

// A carriage fault (DD 61 03) while the run header is awaited (the board's first answer to the
// request lost on the line); the operator reads the fault's box only half a minute later. The box
// comes at once, and the board's answers are read while it stands: the request sent again at its
// deadline is answered, the control is counted and stored, and nothing is given up as unanswered
// behind the box (no time-out box, no "The analyzer does not answer!").
TEST_F(LjRunScreen, TheBoardsAnswersAreReadWhileAFaultsBoxStands) {
  SetUpFile();
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::vector<std::string> boxes;
  std::string lineAtRead;
  bool boxAtOnce = false, countedUnderBox = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            sim_->DropNext(boardsim::Target::RunHeader);
                            sim_->PressCountKey();
                            ASSERT_TRUE(s.RunUntil(
                                [&] { return screen.cycle().state() == measurement::CycleState::Header; }, 20000));
                            const analyzer::CommandFrame f = analyzer::BuildCommandFrame(0xDD, 0x61, 0x03);
                            sim_->SendRaw(std::vector<uint8_t>(f.begin(), f.end()));
                            boxAtOnce = s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000);
                            s.Advance(measurement::CountCycle::kRequestRetryMs + 100);
                            countedUnderBox = s.RunUntil(
                                [&] {
                                  return screen.usedColumns() == 4 && screen.cycle().ready() &&
                                         screen.cycle().state() == measurement::CycleState::Idle;
                                },
                                15000);
                            for (int i = 0; i < 4; ++i) s.Advance(measurement::CountCycle::kRequestRetryMs + 100);
                            s.RunUntil([] { return false; }, 200);
                            lineAtRead = s.Text(qc::IDC_QC_RUN_MESSAGE);
                            boxes = DrainBoxes(s, 1000);
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(boxAtOnce);
  EXPECT_TRUE(countedUnderBox);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Carriage abnormal!"}));
  EXPECT_EQ(lineAtRead, "");
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where QcFileNo=1"), "1");
  EXPECT_TRUE(screen.IsEnded());
}

// The rinse's end never comes and nothing says why: Exit is not offered meanwhile, and the count key
// pressed twice in quick succession is told once; after the rinse's longest time the screen gives it up with a message on its message line, tells the board
// to take samples again as after a rinse it ended, counts and can be left again.
TEST_F(LjRunScreen, RinseThatNeverEndsIsGivenUpWithAMessage) {
  SetUpFile();
  Sql("update SysSetting set AutoCleanTime=1");
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::vector<std::string> boxes, whileRinsing;
  std::string line;
  bool counted = false, exitWhileRinsing = true, deleteWhileRinsing = false, exitAfter = false;
  size_t before = 0;
  long sampleModes = 0, resets = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            sim_->AnswerNext(0x40, 0x00);  // the rinse is never said to be done
                            sim_->PressCountKey();
                            // The rinse question.
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                            const size_t atQuestion = Received().size();
                            boxes = DrainBoxes(s, 3000);
                            // What comes after the rinse is counted from the board's taking it
                            // (the frame may still be on the line when the box is answered).
                            ASSERT_TRUE(support::WaitBoardTook(s, *sim_, analyzer::cmd::CleanChambers, atQuestion, 30000));
                            before = Received().size();
                            s.Advance(60000);
                            // Exit is not offered while the rinse runs; Delete is.
                            exitWhileRinsing = s.Enabled(ui::IDCANCEL);
                            deleteWhileRinsing = s.Enabled(qc::IDC_QC_RUN_DELETE);
                            // Two quick presses of the count key meanwhile: one box says the rinse runs.
                            sim_->PressCountKey();
                            sim_->PressCountKey();
                            sim_->WaitSent(2000);
                            s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000);
                            s.RunUntil([] { return false; }, 300);
                            whileRinsing = DrainBoxes(s);
                            s.Advance(measurement::kRinseDeadlineMs - 60000);
                            line = s.Text(qc::IDC_QC_RUN_MESSAGE);
                            // The reset reaches the board, and its answer makes the screen ready.
                            EXPECT_TRUE(support::WaitBoardTook(s, *sim_, analyzer::cmd::Reset, before, 30000));
                            const std::vector<std::string> sent = Received();
                            sampleModes = std::count(sent.begin() + static_cast<long>(before), sent.end(), "AA 90");
                            resets = std::count(sent.begin() + static_cast<long>(before), sent.end(), "AA FF");
                            s.RunUntil([&] { return screen.cycle().ready(); }, 30000);
                            exitAfter = s.Enabled(ui::IDCANCEL);
                            // The next sample is counted; its own rinse is declined.
                            counted = CountNextDecliningRinse(s, screen);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"System will rinse automatically, please wait after confirmation"}));
  EXPECT_FALSE(exitWhileRinsing);
  EXPECT_TRUE(deleteWhileRinsing);
  EXPECT_EQ(whileRinsing, std::vector<std::string>{"Rinse procedure in progress!"});
  EXPECT_EQ(line, "No reply from the analyzer, the rinse was stopped!");
  // The board left the rinse unanswered: it is reset before anything else, once (its answer makes
  // the screen ready), and not sent back to test mode as after a rinse it ended.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(sampleModes, 0);
  EXPECT_TRUE(exitAfter);
  EXPECT_TRUE(counted);
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where QcFileNo=1"), "2");
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace

namespace {

// The board leaves a request unanswered: within seconds the message line says the analyzer does
// not answer, and takes it back once the answer comes; the sample is counted and stored.
TEST_F(LjRunScreen, AnUnansweredRequestIsToldOnTheMessageLineUntilItsAnswer) {
  SetUpFile();
  CLJQCRun screen(nullptr);
  screen.QcFileNo = 1;
  std::string silent, after;
  bool counted = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            sim_->DropNext(boardsim::Target::RunHeader, 2);  // asked for and once more
                            sim_->PressCountKey();
                            ASSERT_TRUE(s.RunUntil(
                                [&] { return screen.cycle().state() == measurement::CycleState::Header; }, 20000));
                            s.Advance(measurement::CountCycle::kRequestRetryMs + 100);
                            silent = s.Text(qc::IDC_QC_RUN_MESSAGE);
                            s.Advance(measurement::CountCycle::kRequestRetryMs + 100);
                            counted = s.RunUntil(
                                [&] {
                                  return screen.usedColumns() == 4 && screen.cycle().ready() &&
                                         screen.cycle().state() == measurement::CycleState::Idle;
                                },
                                15000);
                            after = s.Text(qc::IDC_QC_RUN_MESSAGE);
                            DrainBoxes(s);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(silent, "The analyzer does not answer!");
  EXPECT_TRUE(counted);
  EXPECT_EQ(after, "");
  EXPECT_EQ(Scalar("select count(*) from LJQCRunResult where QcFileNo=1"), "1");
}

}  // namespace

namespace {

// A sample's notice on the message line (its result not kept, or none made without the library)
// is held until the next sample: the analyzer not answering afterwards (the end-of-test command
// taken and its acknowledgement late past the operation's longest time, named) is shown beside the
// notice's short mark, and its answer gives the notice back rather than an empty line.
TEST_F(LjRunScreen, ASamplesNoticeOutlastsTheAnalyzerNotAnswering) {
  struct Case {
    const char* name;
    bool withoutLibrary;
    int storeError;  // every write of the store fails with it while the sample is counted
    std::string notice, withNoAnswer;
  } cases[] = {
      {"the result not kept", false, ENOSPC, "The result could not be saved!",
       "Result not saved | The analyzer did not answer the end of test!"},
      {"no result without the library", true, 0, "No result: the algorithm library could not be used",
       "No result | The analyzer did not answer the end of test!"},
  };
  SetUpFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from LJQCRunResult");
    Sql("delete from XRQCRunResult");
    measurement::SetZentilLibraryPath(c.withoutLibrary ? "/nonexistent/libZentil.so" : support::BuiltZentilPath());
    CLJQCRun screen(nullptr);
    screen.QcFileNo = 1;
    std::string shown, silent, answered, finished;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              // The end of test is taken and its acknowledgement held back; the test
                              // sends it itself once the screen has said that the analyzer does not answer.
                              // The reset after the give-up is not answered the first time either.
                              sim_->WithholdNext(analyzer::cmd::EndOfCount);
                              sim_->WithholdNext(analyzer::cmd::Reset);
                              const size_t from = sim_->ReceivedCount();
                              {
                                support::IoFaults faults;
                                if (c.storeError != 0)
                                  faults.Add({sys::IoOp::Write, "Vantorium.mdb", 1,
                                              support::IoFaults::Error(c.storeError), -1});
                                sim_->PressCountKey();
                                ASSERT_TRUE(s.RunUntil(
                                    [&] {
                                      return s.Text(qc::IDC_QC_RUN_MESSAGE) == c.notice &&
                                             screen.cycle().state() == measurement::CycleState::Finishing;
                                    },
                                    20000));
                              }
                              shown = s.Text(qc::IDC_QC_RUN_MESSAGE);
                              for (int i = 0; i < 60 && s.Text(qc::IDC_QC_RUN_MESSAGE) == shown; ++i) s.Advance(1000);
                              silent = s.Text(qc::IDC_QC_RUN_MESSAGE);
                              // The answer goes onto the line only once the board has the end of test.
                              ASSERT_TRUE(support::WaitBoardTook(s, *sim_, analyzer::cmd::EndOfCount, from));
                              const analyzer::CommandFrame done = analyzer::BuildCommandFrame(
                                  analyzer::FrameClassCommand, analyzer::cmd::EndOfCount,
                                  std::array<uint8_t, 4>{analyzer::kReplyDone, 80, 80, 0});
                              sim_->SendRaw(std::vector<uint8_t>(done.begin(), done.end()));
                              s.RunUntil([&] { return s.Text(qc::IDC_QC_RUN_MESSAGE) != silent; }, 5000);
                              answered = s.Text(qc::IDC_QC_RUN_MESSAGE);
                              // The test was given up at that time and the board reset: asked again,
                              // it answers the reset, and the screen is ready.
                              s.Advance(measurement::CountCycle::kRequestRetryMs + 500);
                              s.RunUntil(
                                  [&] {
                                    return screen.cycle().state() == measurement::CycleState::Idle &&
                                           screen.cycle().ready();
                                  },
                                  5000);
                              DrainBoxes(s);
                              finished = s.Text(qc::IDC_QC_RUN_MESSAGE);
                              Leave(s, screen);
                            }));
    EXPECT_EQ(shown, c.notice);
    EXPECT_EQ(silent, c.withNoAnswer);
    EXPECT_EQ(answered, c.notice);
    EXPECT_EQ(finished, c.notice);
    EXPECT_EQ(Scalar("select count(*) from LJQCRunResult"), "0");
  }
}

}  // namespace

namespace {

// The lot line as the program draws it (its labels fitted to their text) on the smallest
// display: a count whose sample gets no result puts its notice on the line beside them, and
// "Lot:" and "Validity:" are drawn once, as before the count.
TEST_F(LjRunScreen, TheLotLineReadsAsBeforeAfterACountWithANotice) {
  SetUpFile();
  measurement::SetZentilLibraryPath("/nonexistent/libZentil.so");
  ASSERT_TRUE(support::StartProgramDisplay(640, 480, 1.0f, false));
  for (const int lang : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(lang);
    AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
    CLJQCRun screen(nullptr);
    screen.QcFileNo = 1;
    draw::Bitmap before, after;
    ui::Rect lot, box;
    draw::Font font;
    std::string notice;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      ASSERT_TRUE(WaitReady(s, screen));
      s.RunUntil([&] {
        const ui::Rect a = s.Find(1633)->GetWindowRect(), b = s.Find(1634)->GetWindowRect();
        lot = ui::Rect(a.left, std::min(a.top, b.top), b.right, std::max(a.bottom, b.bottom));
        return true;
      });
      before = s.Screen();
      const std::ptrdiff_t sent = static_cast<std::ptrdiff_t>(Received().size());
      sim_->PressCountKey();
      s.RunUntil(
          [&] {
            const std::vector<std::string> rx = Received();
            return std::find(rx.begin() + sent, rx.end(), "AA 11") != rx.end() &&
                   screen.cycle().state() == measurement::CycleState::Idle && screen.cycle().ready();
          },
          20000);
      notice = s.Text(qc::IDC_QC_RUN_MESSAGE);
      s.RunUntil([&] {
        auto* line = dynamic_cast<measurement::CMessageLine*>(s.Find(qc::IDC_QC_RUN_MESSAGE));
        if (!line) return true;
        box = line->GetRectInParent();
        font = line->DrawnFont();
        return true;
      });
      after = s.Screen();
      if (std::getenv("QUORVEX_NOTICE_PNG")) Shot("lj_lot_line_" + std::to_string(lang));
      Leave(s, screen);
    }));
    EXPECT_EQ(notice, measurement::NotComputedNotice(lang).text);
    // The notice in the lot line at a readable size: laid out by the platform in that size, it
    // fits the line's box less a margin.
    EXPECT_GE(std::abs(font.height), 10);
    draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
    draw::DC dc(scratch);
    dc.SelectFont(font);
    ui::Rect laid(0, 0, box.Width() - 4, 0);
    dc.DrawText(notice, &laid, draw::kDtCenter | draw::kDtWordBreak | draw::kDtNoPrefix | draw::kDtCalcRect);
    EXPECT_LE(laid.Width(), box.Width() - 4);
    EXPECT_LE(laid.Height(), box.Height() - 2);
    int changed = 0;
    for (int y = lot.top; y < lot.bottom; ++y)
      for (int x = lot.left; x < lot.right; ++x) changed += before.GetPixel(x, y) != after.GetPixel(x, y);
    EXPECT_EQ(changed, 0);
  }
  ui::SetStaticTextFitter({});
}

}  // namespace
