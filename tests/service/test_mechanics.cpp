// The mechanics and valve checks: the check commands, "OK" and "Error" from the board's
// answers matched to what was sent, the all-valves lock, damaged answers and the time-out that
// keeps the screen leavable; on the logic, then on the screens against the board simulator.
#include "analyzer/command_catalogue.h"
#include "analyzer/reagent.h"
#include "core/app_settings.h"
#include "platform/ui/messages.h"
#include "service/mech_check.h"
#include "service/mech_check_dlg.h"
#include "service/valves_check_dlg.h"
#include "service_fixture.h"

using namespace service;
using analyzer::FrameClassCommand;
using analyzer::FrameClassFault;

namespace {

// Records what the check sends and shows. SetResult stores each part's text in results, indexed 0
// to 3, so a test can check that only the answered part's field changed.
class MechHost : public Recorder, public MechanicsHost {
 public:
  void SetResult(int part, const std::string& text) override { results[part] = text; }
  // Starts as four empty strings. An entry stays "" unless the check writes to it, which the tests
  // use to prove a field was left alone.
  std::string results[4];
};

class MechTest : public ::testing::Test {
 protected:
  // Feeds one simulated board answer into the fixture's check. Status defaults to 0xFF, the value
  // the refusal test calls the done status, and bad asks Frame for a damaged answer.
  void Reply(uint8_t cls, uint8_t command, uint8_t status = 0xFF, bool bad = false) {
    Feed(check, Frame(cls, command, status, 0, bad));
  }
  SequenceFolder folder;
  MechHost host;
  // Built from host, so host must be declared above it, since members are constructed in
  // declaration order.
  MechCheck check{host};
};

TEST_F(MechTest, EachPartsAnswerShowsInItsOwnField) {
  const struct {
    int part;
    uint8_t cls, status;
    const char* shown;
  } cases[] = {
      {0, FrameClassCommand, 0xFF, "OK"},
      {1, FrameClassFault, 0x01, "Error"},
      {2, FrameClassCommand, 0xFF, "OK"},
      {3, FrameClassFault, 0x02, "Error"},
  };
  // Each case gets a fresh host and check, so an earlier part's result cannot leak into the next.
  // For example, part 2 must send command byte 0x62 and, after a command-class answer with status
  // 0xFF, show "OK" in field 2 only.
  for (const auto& c : cases) {
    MechHost h;
    MechCheck m(h);
    m.SendCheck(c.part);
    ASSERT_EQ(h.sent.size(), 1u);
    // The command byte sits at index 2 of the sent frame and is 0x60 plus the part number.
    EXPECT_EQ(h.sent[0][2], 0x60 + c.part);
    EXPECT_FALSE(m.idle());
    Feed(m, Frame(c.cls, static_cast<uint8_t>(0x60 + c.part), c.status));
    EXPECT_TRUE(m.idle());
    // Streams part and p into the failure message so a miss names both the case and the field.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(h.results[p], p == c.part ? c.shown : "") << c.part << " " << p;
  }
}

TEST_F(MechTest, ARefusalWithTheDoneStatusShowsNothingAndFreesTheScreen) {
  check.SendCheck(1);
  // A fault-class answer carrying 0xFF is not treated as an error. The check goes idle without
  // writing a result or showing a message.
  Reply(FrameClassFault, 0x61, 0xFF);
  EXPECT_TRUE(check.idle());
  EXPECT_EQ(host.results[1], "");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(MechTest, AnAnswerToACommandNotSentFromHereIsIgnored) {
  check.SendCheck(0);
  // 0x61 answers part 1 while part 0 (0x60) was sent, so the check stays busy and Exit is refused
  // with a message.
  Reply(FrameClassCommand, 0x61);
  EXPECT_FALSE(check.idle());
  EXPECT_EQ(host.results[1], "");
  EXPECT_FALSE(check.CanExit());
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Operation not finished!"}));
}

TEST_F(MechTest, ADamagedAnswerIsReportedAndTheScreenWaitsOnlyUntilTheTimeOut) {
  check.SendCheck(1);
  // A damaged answer to the sent check is reported and a second frame goes out, yet the check
  // stays busy until the time-out.
  Reply(FrameClassCommand, 0x61, 0xFF, /*bad=*/true);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Front end command check error!"}));
  ASSERT_EQ(host.sent.size(), 2u);
  EXPECT_EQ(Hex(host.sent[1]), "7E DD 00 00 00 00 00 00 00 00 00 00 DD E7");
  EXPECT_FALSE(check.idle());
  // Moves the manual clock by exactly the reply time-out and polls. The check then gives up, sends
  // the reset command AA FF and shows the given-up box for the carriage.
  AdvanceAndPoll(check, MechCheck::kReplyTimeoutMs);
  EXPECT_EQ(host.Commands().back(), "AA FF");
  EXPECT_EQ(host.LastMessage(), GivenUpBox("Carriage"));
  // The reply to the reset is what makes the check idle and exitable.
  Reply(FrameClassCommand, 0xFF);  // the reset after the give-up
  EXPECT_TRUE(check.idle());
  EXPECT_TRUE(check.CanExit());
}

TEST_F(MechTest, ValveCommandsAndTheAllValvesLock) {
  check.SendValve(3);
  // Only the frame's bytes are compared, exactly as sent for valve 3.
  EXPECT_EQ(Hex(host.sent.back()), "7E AA 72 00 00 00 00 00 00 00 00 00 D8 E7");
  check.SendAllValves();
  // A second all-valves request while the first is pending is not sent. Commands shows a single AA
  // 7B, and the operator is told the operation is not finished.
  check.SendAllValves();
  EXPECT_EQ(host.Commands(), (std::vector<std::string>{"AA 72", "AA 7B"}));
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Operation not finished!"}));
  // Any valve answer clears the lock.
  Reply(FrameClassCommand, 0x72);
  // The answer is to valve 3's 0x72, not to 0x7B, yet the lock drops to zero and "Operation
  // finished!" is shown.
  EXPECT_EQ(AllValvesPending, 0);
  EXPECT_EQ(host.LastMessage(), "Operation finished!");
  EXPECT_FALSE(check.idle());  // AA 7B is still unanswered
  Reply(FrameClassCommand, 0x7B);
  EXPECT_TRUE(check.idle());
}

TEST_F(MechTest, ADiluentEmptyReportDuringACheckKeepsItWaiting) {
  // Sets the shared reagent store's ReagentAlarmType to 0 before the check. With that setting, a
  // status frame 0x85 carrying 0x01 during a check gives the diluent message and leaves the check
  // waiting.
  analyzer::Reagents().volumes().ReagentAlarmType = 0;
  check.SendCheck(0);
  Reply(analyzer::FrameClassStatus, 0x85, 0x01);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Diluent not enough!"}));
  EXPECT_FALSE(check.idle());
}

class MechScreenTest : public ServiceScreenTest {};

TEST_F(MechScreenTest, TheNeedleIsCheckedOnTheBoardAndTheScreenCloses) {
  // DoModal runs the screen while the script presses buttons, waiting up to 3000 ms for the board
  // simulator's answer before reading the first result field.
  CMechCheckDlg screen(nullptr);
  std::string result;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CMechCheckDlg::kNeedleId);
                            s.RunUntil([&] { return screen.check()->idle(); }, 3000);
                            result = s.Text(CMechCheckDlg::kResultIds[0]);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(result, "OK");
  EXPECT_TRUE(screen.IsEnded());
}

TEST_F(MechScreenTest, ABoardFaultShowsError) {
  // The simulator refuses the next 0x61 command with 0x01, so the carriage button gets a fault
  // answer and field 1 shows Error.
  sim.RefuseNext(0x61, 0x01);
  CMechCheckDlg screen(nullptr);
  std::string result;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CMechCheckDlg::kCarriageId);
                            s.RunUntil([&] { return screen.check()->idle(); }, 3000);
                            result = s.Text(CMechCheckDlg::kResultIds[1]);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(result, "Error");
  EXPECT_TRUE(screen.IsEnded());
}

TEST_F(MechScreenTest, ASilentBoardKeepsTheScreenOnlyUntilTheTimeOut) {
  // The silent simulator never answers, so only the clock frees the screen. Exit is refused, the
  // given-up box follows the reply time-out, and after the reset's own time-out the screen says it
  // can be left.
  sim.SetSilent(true);
  CMechCheckDlg screen(nullptr);
  std::string refused, timedOut, resetTimedOut;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CMechCheckDlg::kLiquidSyringeId);
                            s.Press(ui::IDCANCEL);
                            refused = TakeBox(s);
                            s.Advance(MechCheck::kReplyTimeoutMs + 1000);
                            timedOut = TakeBox(s);
                            s.Advance(MechCheck::kResetAfterGiveUpMs + 1000);
                            resetTimedOut = TakeBox(s);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(refused, "Operation not finished!");
  EXPECT_EQ(timedOut, GivenUpBox("Liquid Syringe"));
  EXPECT_EQ(resetTimedOut, "No reply from the analyzer to the reset; the screen can be left!");
  // Waits up to 3000 ms until the simulator has received two commands, the syringe check 0x62 and
  // the reset.
  sim.WaitForReceived(2, 3000);
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"AA 62", "AA FF"}));
  EXPECT_TRUE(screen.IsEnded());
}

// Exit during a check of a silent board is refused, and the check's time runs out while the
// refusal is open: "No reply" follows the refusal once it is answered, and one Exit tap then
// closes the screen.
TEST_F(MechScreenTest, ATimeOutUnderTheRefusalIsShownAfterIt) {
  sim.SetSilent(true);
  CMechCheckDlg screen(nullptr);
  std::vector<std::string> boxes;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CMechCheckDlg::kNeedleId);
                            s.Press(ui::IDCANCEL);
                            // The refusal box must be open before the clock moves, so the time-out
                            // fires while it is shown. The boxes collected after each advance are
                            // then expected in order: refusal, given-up, reset time-out.
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            s.Advance(MechCheck::kReplyTimeoutMs + 2000);
                            boxes = TakeBoxes(s);
                            s.Advance(MechCheck::kResetAfterGiveUpMs + 1000);
                            for (const std::string& box : TakeBoxes(s)) boxes.push_back(box);
                            s.Press(ui::IDCANCEL);
                            // One Exit press must close the screen, and RunUntil gives it up to a
                            // second.
                            s.RunUntil([&] { return screen.IsEnded(); }, 1000);
                          }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Operation not finished!",
                                             GivenUpBox("Needle"),
                                             "No reply from the analyzer to the reset; the screen can be left!"}));
  EXPECT_TRUE(screen.IsEnded());
}

TEST_F(MechScreenTest, TheValveCheckSendsOverTheMechanicsChecksPort) {
  CMechCheckDlg screen(nullptr);
  std::string box;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CMechCheckDlg::kValvesId);
                            // Valve buttons are numbered from kFirstValveId, so +2 is the third
                            // one. The simulator sees AA 72, the same command the logic test gets
                            // from SendValve(3).
                            s.Press(CValvesCheckDlg::kFirstValveId + 2);
                            box = TakeBox(s);
                            s.Press(ui::IDCANCEL);  // the valve check
                            s.Press(ui::IDCANCEL);  // the mechanics check
                          }));
  EXPECT_EQ(box, "Operation finished!");
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"AA 72"}));
  EXPECT_TRUE(screen.IsEnded());
}

// The valve check's title bar in the screens' blue with light text, not the system's bright
// title bar: every pixel of the band is the frame blue or lighter letters on it.
TEST_F(MechScreenTest, TheValveChecksTitleBarHasTheScreensLook) {
  CMechCheckDlg screen(nullptr);
  draw::Bitmap shot;
  ui::Rect window, insets;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CMechCheckDlg::kValvesId);
                            // Advances 300 ms so the valve window is open and drawn before the
                            // shot is taken. It must be a window other than the mechanics screen.
                            s.Advance(300);
                            ui::Window* valves = s.ActiveWindow();
                            ASSERT_NE(valves, &screen);
                            window = valves->GetWindowRect();
                            insets = valves->NonClientInsets();
                            shot = s.Screen();
                            s.Press(ui::IDCANCEL);  // the valve check
                            s.Press(ui::IDCANCEL);  // the mechanics check
                          }));
  // insets.top is the title bar's height, and the scan below covers that band across the window's
  // full width.
  ASSERT_GT(insets.top, 10) << "the valve check has a title bar";
  const draw::Color blue = draw::RGB(0, 76, 120);
  int letters = 0;
  // Every pixel is either exactly the blue or counted as a letter. For example, RGB(255,255,255)
  // passes as a letter, while RGB(0,60,120) fails because its green is below 76.
  for (int y = window.top; y < window.top + insets.top; ++y)
    for (int x = window.left; x < window.right; ++x) {
      const draw::Color c = shot.GetPixel(x, y);
      if (c == blue) continue;
      ++letters;
      // The blue has red 0, so a letter pixel needs some red, plus green at least the blue's 76.
      ASSERT_GT(draw::GetRValue(c), draw::GetRValue(blue)) << x - window.left << "," << y - window.top;
      ASSERT_GE(draw::GetGValue(c), draw::GetGValue(blue)) << x - window.left << "," << y - window.top;
    }
  // More than 20 non-blue pixels shows that caption text was drawn, not just an empty band.
  EXPECT_GT(letters, 20) << "the caption is written on the band";
}

}  // namespace
