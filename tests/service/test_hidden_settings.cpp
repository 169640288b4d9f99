// The hidden settings page: the correction amount and its remainders, the checks before Save,
// the coefficients' range rule, the three switches, the outside test page's first line, and
// the page on the debug screen.
#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "measurement/mid_results.h"
#include "platform/sys/profile.h"
#include "platform/sys/program_dir.h"
#include "platform/ui/messages.h"
#include "service/back_door.h"
#include "service/debug_sel.h"
#include "service/engineering_debug.h"
#include "service/hidden_settings.h"
#include "service_fixture.h"

using namespace service;

namespace {

// ReviseUpdateSql returns the update text and also changes the remainders in the struct it is
// given, so both are checked. In each case shown, raising the amount sets a remainder that is not
// counting down to the new amount (5 to 8: the cleanser's 2.0 becomes 8) and leaves a counting one
// as it is. Lowering the amount cuts a remainder above the new value and clears its counting flag
// (4.5 cut to 3), while a remainder already at or below it keeps its value and its flag. Only the
// columns that changed appear in the SQL.
TEST(ReviseAmount, RaisingAndLoweringTheAmountMovesTheRemaindersThatMayMove) {
  const struct {
    float current, lyseLeft, cleanserLeft;
    uint8_t lyseCounting, cleanserCounting;
    float typed;
    const char* sql;
    float lyseAfter, cleanserAfter;
    uint8_t lyseCountingAfter, cleanserCountingAfter;
  } cases[] = {
      // Raised: a remainder that is being counted down keeps its value.
      {5, 4.5f, 2.0f, 1, 0, 8, "update SysSetting set ReviseVol = 8.00,CleanerReviseVol = 8.00", 4.5f, 8, 1, 0},
      {5, 4.5f, 2.0f, 0, 0, 6, "update SysSetting set ReviseVol = 6.00,LyseReviseVol = 6.00,CleanerReviseVol = 6.00",
       6, 6, 0, 0},
      // Lowered: remainders above the new amount are cut to it and stop counting.
      {5, 4.5f, 2.0f, 1, 1, 3, "update SysSetting set ReviseVol = 3.00,LyseReviseVol = 3.00", 3, 2.0f, 0, 1},
      {5, 4.5f, 4.0f, 1, 1, 1.5f, "update SysSetting set ReviseVol = 1.50,LyseReviseVol = 1.50,CleanerReviseVol = 1.50",
       1.5f, 1.5f, 0, 0},
      {5, 1.0f, 0.5f, 1, 1, 2, "update SysSetting set ReviseVol = 2.00", 1.0f, 0.5f, 1, 1},
      // Unchanged: no update.
      {5, 4.5f, 2.0f, 1, 0, 5, "", 4.5f, 2.0f, 1, 0},
  };
  // Each case builds its own ReagentVolumes, so one case's changes to the remainders cannot reach
  // the next case.
  for (const auto& c : cases) {
    analyzer::ReagentVolumes v;
    v.ReviseVol = c.current;
    v.LyseReviseVol = c.lyseLeft;
    v.CleanerReviseVol = c.cleanserLeft;
    v.LyseReserveCounting = c.lyseCounting;
    v.CleanserReserveCounting = c.cleanserCounting;
    // The expected text shows that the amount is written with two decimals, so a typed 1.5 goes
    // into the SQL as "1.50". When nothing changes, the result is an empty string.
    EXPECT_EQ(ReviseUpdateSql(c.typed, v), c.sql) << c.typed;
    EXPECT_FLOAT_EQ(v.LyseReviseVol, c.lyseAfter) << c.typed;
    EXPECT_FLOAT_EQ(v.CleanerReviseVol, c.cleanserAfter) << c.typed;
    EXPECT_EQ(v.LyseReserveCounting, c.lyseCountingAfter) << c.typed;
    EXPECT_EQ(v.CleanserReserveCounting, c.cleanserCountingAfter) << c.typed;
  }
}

// Each test starts from the same known state: three coefficients in the ini file, an amount of 5
// both in memory and in SysSetting, and the soak switch off. A refused save is detected by all of
// these staying unchanged.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ini = folder.file("setting.ini");
    folder.write("setting.ini", "[ReagentCalcCoef]\nDIL=0.90\nLYS=0.95\nCLE=1.05\n");
    analyzer::Reagents().volumes().ReviseVol = 5.0f;
    RawExec("update SysSetting set ReviseVol = 5, IsOpenSoakTips = 0");
  }
  // The fields are passed as raw text, just as they were typed, because parsing and checking them
  // is the job of the code under test.
  HiddenInputs Inputs(const char* dil, const char* lys, const char* cle, const char* revise) {
    HiddenInputs in;
    in.dil = dil;
    in.lys = lys;
    in.cle = cle;
    in.revise = revise;
    return in;
  }
  // The default "missing" lets a key that was never written be told apart from any value that was
  // stored.
  std::string Key(const char* k) { return sys::ProfileReadString(ini, "ReagentCalcCoef", k, "missing"); }
  SequenceFolder folder;
  CADOConn conn;
  std::string ini;
};

// Each case has one bad field, and every expectation after the call requires that the ini file,
// the reagent volumes in memory and the table are all untouched. The checks must therefore finish
// before any write starts.
TEST_F(SaveTest, EveryInputIsCheckedBeforeAnythingIsSaved) {
  const std::string nines(400, '9');  // more than a double holds: infinity
  const struct {
    const char *dil, *lys, *cle, *revise, *message;
  } cases[] = {
      {"abc", "1.0", "1.0", "3", "Please input a number for the reagent coefficients!"},
      {"1.0", "", "1.0", "3", "Please input a number for the reagent coefficients!"},
      {"1.0", "1.0", "1..", "3", "Please input a number for the reagent coefficients!"},
      {"1.0", "1.0", "1.0", "x", "Please input a number for the reagent correction amount!"},
      {"1.0", "1.0", "1.0", "3ml", "Please input a number for the reagent correction amount!"},
      {"1.0", "1.0", "1.0", "-1", "Reagent correction amount can not be less than 0"},
      // Beyond what the field shows and a float keeps to the hundredth, and beyond a double.
      {"1.0", "1.0", "1.0", "10000", "Reagent correction amount must be between 0 and 9999.99"},
      {"1.0", "1.0", "1.0", "9999.995", "Reagent correction amount must be between 0 and 9999.99"},
      {"1.0", "1.0", "1.0", "99999999999999999999", "Reagent correction amount must be between 0 and 9999.99"},
      {"1.0", "1.0", "1.0", nines.c_str(), "Reagent correction amount must be between 0 and 9999.99"},
  };
  for (const auto& c : cases) {
    // The first line of each case never changes, so a refusal shows up only in the amount's value
    // and in the message.
    const HiddenSaveResult r = SaveHiddenSettings(Inputs(c.dil, c.lys, c.cle, c.revise), &conn, ini, 1);
    EXPECT_FALSE(r.saved) << c.revise;
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(Key("DIL"), "0.90");
    EXPECT_EQ(Key("CLE"), "1.05");
    EXPECT_FLOAT_EQ(analyzer::Reagents().volumes().ReviseVol, 5.0f);
    EXPECT_EQ(RawScalar("select ReviseVol from SysSetting"), "5");
  }
  conn.Disconnect();
}

// The range is inclusive: 0.80 and 1.20 are stored as typed, while 1.21 and 0.79 become 1.00. The
// same corrected value is found in the ini file, in the coefficients in memory and in the result's
// dil field.
TEST_F(SaveTest, CoefficientsOutsideTheirRangeBecomeOne) {
  const struct {
    const char* typed;
    const char* stored;
    float memory;
  } cases[] = {{"1.20", "1.20", 1.2f}, {"0.80", "0.80", 0.8f}, {"1.21", "1.00", 1.0f}, {"1.22", "1.00", 1.0f},
               {"0.79", "1.00", 1.0f}};
  for (const auto& c : cases) {
    const HiddenSaveResult r = SaveHiddenSettings(Inputs(c.typed, "1.0", "1.0", "5"), &conn, ini, 1);
    ASSERT_TRUE(r.saved) << c.typed;
    EXPECT_EQ(r.message, "Data saved!");
    EXPECT_EQ(Key("DIL"), c.stored) << c.typed;
    EXPECT_FLOAT_EQ(analyzer::Reagents().coefficients().dil, c.memory) << c.typed;
    EXPECT_FLOAT_EQ(r.dil, c.memory);
  }
  // CoefficientText drops trailing zeros, which is why the screen test shows "1.10" from the ini
  // file as "1.1".
  EXPECT_EQ(CoefficientText(1.0f), "1");
  EXPECT_EQ(CoefficientText(1.2f), "1.2");
  conn.Disconnect();
}

// The lyse remainder counts down at 4.5, below the new 8, so only ReviseVol and CleanerReviseVol
// are expected to change. The soak switch is taken from memory.
TEST_F(SaveTest, SaveStoresTheAmountItsRemaindersAndTheSoakSwitch) {
  analyzer::ReagentVolumes& v = analyzer::Reagents().volumes();
  v.LyseReviseVol = 4.5f;
  v.CleanerReviseVol = 2.0f;
  v.LyseReserveCounting = 1;
  analyzer::Soak.IsOpenSoakTips = 1;
  ASSERT_TRUE(SaveHiddenSettings(Inputs("1", "1", "1", "8"), &conn, ini, 1).saved);
  EXPECT_EQ(RawScalar("select ReviseVol||','||CleanerReviseVol||','||IsOpenSoakTips from SysSetting"), "8.0,8.0,1");
  EXPECT_FLOAT_EQ(v.ReviseVol, 8.0f);
  analyzer::Soak.IsOpenSoakTips = 0;
  // The 77 is planted straight into the table; saving the same amount again must write no
  // remainder, or this value would be overwritten.
  RawExec("update SysSetting set LyseReviseVol = 77");
  ASSERT_TRUE(SaveHiddenSettings(Inputs("1", "1", "1", "8"), &conn, ini, 1).saved);  // the same amount
  // The switch is still stored even though the amount is unchanged.
  EXPECT_EQ(RawScalar("select LyseReviseVol||','||IsOpenSoakTips from SysSetting"), "77.0,0");
  // The ends of the range are taken.
  ASSERT_TRUE(SaveHiddenSettings(Inputs("1", "1", "1", "9999.99"), &conn, ini, 1).saved);
  // printf with two decimals is used because 9999.99 has no exact float form, so the raw column
  // text could differ.
  EXPECT_EQ(RawScalar("select printf('%.2f', ReviseVol) from SysSetting"), "9999.99");
  EXPECT_FLOAT_EQ(v.ReviseVol, 9999.99f);
  ASSERT_TRUE(SaveHiddenSettings(Inputs("1", "1", "1", "0"), &conn, ini, 1).saved);
  EXPECT_EQ(RawScalar("select printf('%.2f', ReviseVol) from SysSetting"), "0.00");
  conn.Disconnect();
}

// ToggleMidResults and ToggleHistogramAdjust each return the new state. The histogram switch
// reaches the table at once, unlike the soak switch.
TEST_F(SaveTest, TheSwitches) {
  measurement::ShowMidResults = 0;
  EXPECT_TRUE(ToggleMidResults());
  EXPECT_EQ(measurement::ShowMidResults, 1);
  EXPECT_FALSE(ToggleMidResults());

  analyzer::Soak.IsOpenSoakTips = 1;
  analyzer::Soak.DeviceTestTimes = 120;
  RawExec("update SysSetting set DeviceTestTimes = 120, IsOpenSoakTips = 1");
  // Turning the reminders off sets the test count back to 0 in both memory and the table, yet
  // leaves the table's switch column at 1.
  EXPECT_FALSE(ToggleSoakTips(&conn, sys::Clock::Now()));
  EXPECT_EQ(analyzer::Soak.DeviceTestTimes, 0u);
  EXPECT_EQ(RawScalar("select DeviceTestTimes||','||IsOpenSoakTips from SysSetting"), "0,1");  // the switch waits for Save
  // Turning the reminders on stores the given time as the soak start date, with month, day, hour,
  // minute and second written without padding zeros.
  EXPECT_TRUE(ToggleSoakTips(&conn, sys::LocalTime{2026, 1, 5, 8, 3, 9, 0, 1}));
  EXPECT_EQ(RawScalar("select SoakDaysStartDate from SysSetting"), "2026-1-5 8:3:9");

  RawExec("update SysSetting set IsOpenAjustHistogram = 0");
  EXPECT_TRUE(ToggleHistogramAdjust(&conn));
  EXPECT_EQ(RawScalar("select IsOpenAjustHistogram from SysSetting"), "1");
  EXPECT_FALSE(ToggleHistogramAdjust(&conn));
  EXPECT_EQ(RawScalar("select IsOpenAjustHistogram from SysSetting"), "0");
  conn.Disconnect();
}

TEST(TestPages, TheOutsidePagesFirstLineFollowsThePageHeader) {
  // A header of 20 mm or less: two lines below the top.
  EXPECT_EQ(OutsideFirstLine(20, 79000, 300), 2);
  EXPECT_EQ(OutsideFirstLine(0, 79000, 300), 2);
  // 50 mm: (50 - 15) x 27900 / 279 = 3500 units, 3500 / 300 = 11 lines, then two more.
  EXPECT_EQ(OutsideFirstLine(50, 27900, 300), 13);
  // The expected date line puts the month before the day, pads every field to two digits and
  // leaves out the seconds.
  const TestPageText t = MakeTestPageText(1, sys::LocalTime{2026, 3, 5, 9, 7, 0, 0, 4});
  EXPECT_EQ(t.dateLine, "Print date:03/05/2026 09:07");
  EXPECT_EQ(t.welcome, "Welcome to use the product!");
}

class HiddenPageScreenTest : public ServiceScreenTest {};

// The ini file here holds only DIL. The first Save types text into the amount box and must be
// refused; the second types a number and must go through.
TEST_F(HiddenPageScreenTest, SaveOnTab2RefusesTextAndSavesNumbers) {
  folder.write("setting.ini", "[ReagentCalcCoef]\nDIL=1.10\n");
  CDebugSel screen(nullptr);
  std::vector<std::string> boxes;
  std::string dilShown;
  // The first lambda runs the modal screen; the second drives it. Work inside a RunUntil lambda
  // that returns true runs just once.
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.RunUntil([&] {
                              screen.SelectTab(1);
                              // Tab index 1 is the page reached through page2(), the hidden
                              // settings page.
                              dilShown = screen.page2()->GetDlgItemText(CBackDoor::kDilId);
                              screen.page2()->SetDlgItemText(CBackDoor::kReviseId, "abc");
                              return true;
                            });
                            s.Press(CBackDoor::kSaveId);
                            boxes.push_back(TakeBox(s));
                            s.RunUntil([&] {
                              screen.page2()->SetDlgItemText(CBackDoor::kReviseId, "2.5");
                              return true;
                            });
                            s.Press(CBackDoor::kSaveId);
                            boxes.push_back(TakeBox(s));
                            s.RunUntil([&] {
                              screen.page2()->PostMessage(ui::WM_COMMAND, ui::IDCANCEL);
                              return true;
                            });
                            // A time limit of 3000 keeps a screen that never ends from stalling
                            // the test.
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(dilShown, "1.1");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Please input a number for the reagent correction amount!", "Data saved!"}));
  EXPECT_EQ(RawScalar("select ReviseVol from SysSetting"), "2.5");
  EXPECT_TRUE(screen.IsEnded());
  // Saving the hidden settings sends nothing to the board.
  EXPECT_EQ(sim.ReceivedCount(), 0u);
}

// The repeat test is started from the first page's logic, and Exit is then tried from the hidden
// page. Exit must stay refused until the repeat test has been given up at
// EngineeringDebug::kCountTimeoutMs.
TEST_F(HiddenPageScreenTest, Tab2CannotCloseTheScreenWhileTheRepeatTestRuns) {
  // A silent simulator never answers, so the repeat test can end only through its time-out.
  sim.SetSilent(true);
  CDebugSel screen(nullptr);
  bool endedDuringTest = true;
  std::string box, exitBox;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.RunUntil([&] {
                              screen.page1()->logic()->OnTestStart("-1");
                              screen.SelectTab(1);
                              screen.page2()->PostMessage(ui::WM_COMMAND, ui::IDCANCEL);
                              return true;
                            });
                            // The short advance gives the refused Exit time to open its box before
                            // the box is taken.
                            s.Advance(100);
                            exitBox = TakeBox(s);  // the Exit refused says why
                            endedDuringTest = screen.IsEnded();
                            // After the time-out, the box taken is the give-up message, and only
                            // then does a second Cancel close the screen.
                            s.Advance(EngineeringDebug::kCountTimeoutMs);
                            box = TakeBox(s);
                            s.RunUntil([&] {
                              screen.page2()->PostMessage(ui::WM_COMMAND, ui::IDCANCEL);
                              return true;
                            });
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_FALSE(endedDuringTest);
  EXPECT_EQ(exitBox, "The repeat test is running, please stop it first!");
  EXPECT_EQ(box, GivenUpBox("Repeat test"));
  EXPECT_TRUE(screen.IsEnded());
  // The test waits for both commands to reach the simulator before comparing them, so the check
  // does not race the port. The list ends with "AA FF" following the give-up.
  sim.WaitForReceived(2, 3000);
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"AA 90", "AA FF"}));
}

}  // namespace
