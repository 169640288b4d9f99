// The X-R run screen over the board simulator: a result stored with every parameter until the
// file holds its groups, then the key press refused; a file without settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/value_format.h"
#include "qc/xr_qc_run.h"
#include "qc_screen_fixture.h"

namespace {

using qc::CXRQCRun;

// Screen tests for the X-R run screen, which drive the board simulator's count key through sim_.
class XrRunScreen : public QcScreenTest {
 protected:
  // Waits up to 5000 ms for the cycle to be ready and in sample mode. Each test waits for this
  // before pressing the count key.
  bool WaitReady(ui::TestDriver& s, CXRQCRun& screen) {
    return s.RunUntil([&] { return screen.cycle().ready() && screen.cycle().sampleMode(); }, 5000);
  }
  // After Cancel, the manual clock is moved 600 ms on before waiting up to 3000 ms for the screen
  // to end.
  void Leave(ui::TestDriver& s, CXRQCRun& screen) {
    s.Press(ui::IDCANCEL);
    s.Advance(600);
    s.RunUntil([&] { return screen.IsEnded(); }, 3000);
  }
};

TEST_F(XrRunScreen, TheLastPlaceFillsTheFileAndTheNextKeyIsRefused) {
  // File 2 holds 2 groups of 3, which is six places. Five results are already stored, so one run
  // fills it.
  Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(2,'XR','2099-01-01',2,3)");
  for (int i = 1; i <= 5; ++i)
    Sql(StrPrintf("insert into XRQCRunResult(QcFileNo,TestDate,TestTime,WBC) values(2,'2026-01-01','08:0%d:00',7)", i));
  CXRQCRun screen(nullptr);
  screen.QcFileNo = 2;
  std::vector<std::string> afterRun, atFull;
  std::string heading, wbc, lym;
  size_t startsBefore = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            // The first key press runs a measurement, and the test waits up to
                            // 15000 ms for the box that follows the stored result.
                            sim_->PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                            afterRun = DrainBoxes(s, 1000);
                            // The grid is read only once the cycle is back to idle: row 0 column 1
                            // must be "1", row 3 holds WBC and row 4 holds LYM.
                            s.RunUntil([&] { return screen.cycle().ready() && screen.cycle().state() == measurement::CycleState::Idle; }, 5000);
                            heading = screen.grid().GetItemText(0, 1);
                            wbc = screen.grid().GetItemText(3, 1);
                            lym = screen.grid().GetItemText(4, 1);
                            const std::vector<std::string> frames = Received();
                            // Counts the "AA 01" frames before the second press. The count must be
                            // the same afterwards, so the refused press sends no such frame.
                            startsBefore = std::count(frames.begin(), frames.end(), "AA 01");
                            sim_->PressCountKey();
                            atFull = DrainBoxes(s, 2000);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(afterRun, (std::vector<std::string>{"QC number has reached the max value"}));
  EXPECT_EQ(atFull, (std::vector<std::string>{
                        "QC number has reached the max value,if you want to continue with test, please delete records in the QC list!"}));
  EXPECT_EQ(heading, "1");
  // The stored WBC only needs to be near 7.5, within 0.9.
  EXPECT_NEAR(std::atof(wbc.c_str()), 7.5, 0.9);
  EXPECT_FALSE(lym.empty());  // every parameter is shown
  EXPECT_EQ(screen.storedCount(), 6);
  const std::vector<std::string> frames = Received();
  EXPECT_EQ(static_cast<size_t>(std::count(frames.begin(), frames.end(), "AA 01")), startsBefore);
  // Exactly one of the six rows must be dated today, with LYMA, MCV and PLT filled and the units
  // as stored.
  EXPECT_EQ(Scalar("select count(*) from XRQCRunResult where QcFileNo=2"), "6");
  EXPECT_EQ(Scalar("select count(*) from XRQCRunResult where QcFileNo=2 and TestDate='" + Today() +
                   "' and LYMA>=0 and MCV>0 and PLT>0 and WBCUnit='10^9/L' and PCTUnit='%'"),
            "1");
}

// The box that the file is full, left standing 70 s: the run is stored before it shows, and the
// board's answers are read while it stands (the end of test answered, no reset, nothing told as
// unanswered).
TEST_F(XrRunScreen, TheFullFilesBoxLeftStandingHoldsNeitherTheBoardNorTheRun) {
  // One group of 1, so the first run fills the file.
  Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(2,'XR','2099-01-01',1,1)");
  CXRQCRun screen(nullptr);
  screen.QcFileNo = 2;
  BoxLeftStanding standing;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            standing = PressAndLeaveTheBoxStanding(
                                s, screen, "select count(*) from XRQCRunResult where QcFileNo=2");
                            Leave(s, screen);
                          }));
  ExpectTheBoxHeldNeitherTheBoardNorTheRun(standing);
  EXPECT_EQ(standing.boxes, (std::vector<std::string>{"QC number has reached the max value"}));
}

TEST_F(XrRunScreen, AFileWithoutSettingsAsksForTheMaterial) {
  // File 9 has no XRQCSet row. The key press gets only this box and nothing is stored.
  CXRQCRun screen(nullptr);
  screen.QcFileNo = 9;
  std::vector<std::string> texts;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            sim_->PressCountKey();
                            texts = DrainBoxes(s, 2000);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(texts, (std::vector<std::string>{"Please set QC material first!"}));
  EXPECT_EQ(Scalar("select count(*) from XRQCRunResult"), "0");
}

}  // namespace
