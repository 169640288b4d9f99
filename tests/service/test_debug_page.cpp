// The debug screen's engineering page: the debug commands as bytes, the replies, the pressure
// target and poll, the repeat test and its count, the exit with the needle positions, and the
// time-outs that keep the screen leavable; on the logic, then on the screen against the board
// simulator.
#include "analyzer/command_catalogue.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "platform/ui/messages.h"
#include "service/debug_sel.h"
#include "service/engineering_debug.h"
#include "service_fixture.h"

using namespace service;
using analyzer::FrameClassCommand;
using analyzer::FrameClassDebug;
using analyzer::FrameClassFault;
using analyzer::FrameClassStatus;

namespace {

// Records every call the page makes on its host into plain fields, so each test reads back what
// the page asked the screen to do; the recorded messages and frames come from Recorder.
class PageHost : public Recorder, public DebugPageHost {
 public:
  // A switch reported on shows "Close" and one reported off shows "Open", so the caption tells
  // which request the next press makes.
  void SetSwitchCaption(int which, bool on) override { captions[which] = on ? "Close" : "Open"; }
  void EnableSwitches(bool e) override { switchesEnabled = e; }
  void EnableTestStart(bool e) override { startEnabled = e; }
  void EnablePressureSend(bool e) override { pressureEnabled = e; }
  void EnableExit(bool e) override { exitEnabled = e; }
  void ShowPressure(const std::string& t) override { pressure = t; }
  void ShowPollTime(const std::string& t) override { pollTime = t; }
  void StartPoll() override { polling = true; }
  void StopPoll() override { polling = false; }
  void SetTestCount(const std::string& t) override { testCount = t; }
  void ResetExitFields() override { ++exitFieldResets; }
  void ClosePage() override { ++closed; }
  void ClosePrompt() override { ++promptsClosed; }
  // Message also notes how many frames had gone out when it was shown, which lets a test prove
  // that a reset left before the operator's words.
  void Message(const std::string& text, analyzer::BoxIcon icon) override {
    Recorder::Message(text, icon);
    sentAtMessage.push_back(sent.size());
  }
  std::vector<size_t> sentAtMessage;  // how many frames had gone out at each message
  // Three switches, indices 0 to 2, all starting at "Open".
  std::string captions[3] = {"Open", "Open", "Open"};
  // Every button starts enabled and the poll stopped, so a test sees only what the page itself
  // disables or starts.
  bool switchesEnabled = true, startEnabled = true, pressureEnabled = true, exitEnabled = true, polling = false;
  std::string pressure, pollTime, testCount;
  int exitFieldResets = 0, closed = 0, promptsClosed = 0;
};

// Builds the five needle texts, each "0" unless given, a value every needle check accepts.
NeedleTexts Needles(const char* a = "0", const char* b = "0", const char* c = "0", const char* d = "0",
                    const char* e = "0") {
  NeedleTexts t;
  t.pos[0] = a;
  t.pos[1] = b;
  t.pos[2] = c;
  t.pos[3] = d;
  t.pos[4] = e;
  return t;
}

// The members are built in declaration order, so the host and the connection exist before the page
// that takes their addresses.
class PageTest : public ::testing::Test {
 protected:
  // Answers as the board would: p1 defaults to 0xFF, and bad asks Frame for a frame the page must
  // treat as corrupt ("Checksum error").
  void Reply(uint8_t cls, uint8_t command, uint8_t p1 = 0xFF, uint8_t p2 = 0, bool bad = false) {
    Feed(page, Frame(cls, command, p1, p2, bad));
  }
  SequenceFolder folder;
  CADOConn conn;
  PageHost host;
  EngineeringDebug page{host, &conn};
};

TEST_F(PageTest, AStepAndThePressureQueryAsBytes) {
  // One step moves the board: one frame goes out and boardMoved becomes true, which later makes
  // leaving the page send a reset.
  page.OnStep(0, 1, "12");
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(Hex(host.sent[0]), "7E EF 03 01 0C 00 00 00 00 00 00 00 E1 E7");
  EXPECT_TRUE(page.boardMoved());
  // A poll tick sends the status question 0x81 and also shows a poll time.
  page.OnPollTick();
  EXPECT_EQ(Hex(host.sent[1]), "7E CC 81 00 00 00 00 00 00 00 00 00 4D E7");
  EXPECT_EQ(host.pollTime, "09:30:00");
}

// The count is checked before anything is sent: out of 1..255 and not an integer give different
// words, and a refused count sends nothing and leaves boardMoved false.
TEST_F(PageTest, StepCountsAreCheckedBeforeAnythingIsSent) {
  const struct {
    const char* text;
    const char* message;  // "" when sent
  } cases[] = {
      {"0", "Please input an integer bewteen 1 and 255 for steps!"},
      {"256", "Please input an integer bewteen 1 and 255 for steps!"},
      {"1.5", "Please input integer for steps!"},
      {".5", "Please input integer for steps!"},
      {"abc", "Please input integer for steps!"},
      {"1", ""},
      {"255", ""},
  };
  for (const auto& c : cases) {
    PageHost h;
    EngineeringDebug p(h, nullptr);
    p.OnStep(1, 0, c.text);
    EXPECT_EQ(h.LastMessage(), c.message) << c.text;
    // Exactly one frame when the count was accepted (empty message), none otherwise.
    EXPECT_EQ(h.sent.size(), std::string(c.message).empty() ? 1u : 0u) << c.text;
    EXPECT_EQ(p.boardMoved(), std::string(c.message).empty()) << c.text;
  }
}

TEST_F(PageTest, NeedlePositionsGoAsSignAndMagnitudeAndWaitForTheirAcknowledgement) {
  // The position goes as two bytes after the command: -255 gives 00 FF here, while 0 for needle 2
  // gives 01 00 below.
  page.OnNeedleSend(0, Needles("-255", "0", "7", "0", "0"));
  EXPECT_EQ(Hex(host.sent.back()).substr(0, 14), "7E EF 09 00 FF");
  // The page stays busy until the acknowledgement of this very command arrives.
  EXPECT_FALSE(page.commandIdle());
  page.OnNeedleSend(1, Needles("-255", "0", "7", "0", "0"));  // refused silently while waiting
  EXPECT_EQ(host.sent.size(), 1u);
  // An acknowledgement for another command (0x10, needle 2) does not free the page; only 0x09
  // does.
  Reply(FrameClassDebug, 0x10, 0x01, 0x00);  // not the command sent
  EXPECT_FALSE(page.commandIdle());
  Reply(FrameClassDebug, 0x09, 0x00, 0xFF);
  EXPECT_TRUE(page.commandIdle());
  page.OnNeedleSend(1, Needles("-255", "0", "7", "0", "0"));
  EXPECT_EQ(Hex(host.sent.back()).substr(0, 14), "7E EF 10 01 00");
  Reply(FrameClassDebug, 0x10, 0x01, 0x00);
  // "256" lies outside -255..255 and is refused with words.
  page.OnNeedleSend(4, Needles("0", "0", "0", "0", "256"));
  EXPECT_EQ(host.LastMessage(), "Please input a integer bewteen -255 and 255 for Needle position!");
}

// Needle index 2 is named "Needle position 3"; left unanswered for kReplyTimeoutMs, the reset
// follows the needle frame, and only the reset's answer frees the page.
TEST_F(PageTest, ANeedlePositionWithoutAReplyFreesThePageAfterTheTimeOut) {
  page.OnNeedleSend(2, Needles());
  AdvanceAndPoll(page, EngineeringDebug::kReplyTimeoutMs);
  EXPECT_EQ(host.Commands(), (std::vector<std::string>{"EF 11", "AA FF"}));
  EXPECT_EQ(host.LastMessage(), GivenUpBox("Needle position 3"));
  Reply(FrameClassCommand, 0xFF);
  EXPECT_TRUE(page.commandIdle());
}

// Worked numbers: the frame carries target plus deviation, so 2300+1700 = 4000 = 0x0FA0 gives high
// 0F and low A0, and 2300-2300 = 0 gives 00 00; 4001 and -1 are refused.
TEST_F(PageTest, ThePressureTargetIsCheckedSentAndStartsThePoll) {
  const struct {
    const char* target;
    const char* deviation;
    const char* message;  // "" when sent
    uint8_t high, low;
  } cases[] = {
      {"2300", "1700", "", 0x0F, 0xA0},
      {"2300", "-2300", "", 0x00, 0x00},
      {"2300", "1701", "Pressure deviation value is out of range!", 0, 0},
      {"2300", "-2301", "Pressure deviation value is out of range!", 0, 0},
      {"2300", "1.5", "Please input integer for pressure deviation value!", 0, 0},
      {"x", "0", "Please input integer for pressure target value!", 0, 0},
      {"10001", "0", "Pressure target value is out of range!", 0, 0},
      {"4000", "1", "Pressure target value is out of range!", 0, 0},
  };
  for (const auto& c : cases) {
    PageHost h;
    EngineeringDebug p(h, nullptr);
    p.OnPressureSend(c.target, c.deviation, Needles());
    // The test count is shown as "0" whether the target was sent or refused.
    EXPECT_EQ(h.testCount, "0");
    if (std::string(c.message).empty()) {
      ASSERT_EQ(h.sent.size(), 1u) << c.deviation;
      EXPECT_EQ(h.sent[0][2], 0x08);
      EXPECT_EQ(h.sent[0][3], c.high);
      EXPECT_EQ(h.sent[0][4], c.low);
      // While the target is unanswered, its send button and the switches stay disabled.
      EXPECT_FALSE(h.pressureEnabled);
      EXPECT_FALSE(h.switchesEnabled);
    } else {
      EXPECT_TRUE(h.sent.empty()) << c.target << " " << c.deviation;
      EXPECT_EQ(h.LastMessage(), c.message);
    }
  }
  page.OnPressureSend("2300", "1700", Needles());
  EXPECT_EQ(Hex(host.sent.back()), "7E EF 08 0F A0 00 00 00 00 00 00 00 48 E7");
  // The board's acknowledgement starts the poll and gives the switches back, but the send button
  // waits for the first pressure reading.
  Reply(FrameClassDebug, 0x08, 0x0F, 0xA0);
  EXPECT_TRUE(host.polling);
  EXPECT_TRUE(host.switchesEnabled);
  EXPECT_FALSE(host.pressureEnabled);
  // The reading 01 2C is 0x012C = 300, shown as "300", and it re-enables the send button.
  Reply(FrameClassStatus, 0x81, 0x01, 0x2C);
  EXPECT_EQ(host.pressure, "300");
  EXPECT_TRUE(host.pressureEnabled);
}

TEST_F(PageTest, SwitchButtonsFollowTheBoardsReplies) {
  // Switch 0 goes as debug command 0x00 with 0x01, the request to open it.
  page.OnSwitch(0);
  EXPECT_EQ(host.sent.back()[2], 0x00);
  EXPECT_EQ(host.sent.back()[3], 0x01);
  page.OnSwitch(0);  // pressed again before the reply: the same request
  EXPECT_EQ(host.sent.back()[3], 0x01);
  // The open confirmation brings the words and turns the caption to "Close".
  Reply(FrameClassDebug, 0x00, 0x01, 0xEF);
  EXPECT_EQ(host.LastMessage(), "60V Output opened!");
  EXPECT_EQ(host.captions[0], "Close");
  page.OnSwitch(0);
  EXPECT_EQ(host.sent.back()[3], 0x00);
  // A fault reply with 0xEF and switch 0 reports the close as failed; the caption keeps "Close"
  // while switchState(0) reads 0.
  Reply(FrameClassFault, 0xEF, 0x00, 0x00);
  EXPECT_EQ(host.LastMessage(), "60V Output close failed!");
  EXPECT_EQ(host.captions[0], "Close");
  EXPECT_EQ(page.switchState(0), 0);
  page.OnSwitch(2);
  // For switch 2 the last byte 0x01 names an open that failed, and switchState(2) reads 1.
  Reply(FrameClassFault, 0xEF, 0x02, 0x01);
  EXPECT_EQ(host.LastMessage(), "Motor enable open failed!");
  EXPECT_EQ(page.switchState(2), 1);
  // A fault code outside the three switches has its own fixed text.
  Reply(FrameClassFault, 0xEF, 0x04, 0x00);
  EXPECT_EQ(host.LastMessage(), "Z轴电机运动出错！");
  Reply(FrameClassDebug, 0x01, 0x01, 0x00, /*bad=*/true);
  EXPECT_EQ(host.LastMessage(), "Checksum error");
}

// One count is three frames, each sent only on the previous one's acknowledgement: the mode 0x90,
// the start 0x01, the end 0x11.
TEST_F(PageTest, ARepeatTestOfOneCountSendsTheThreeFramesAndEnds) {
  page.OnTestStart("1");
  // While the test runs the page cannot be left and its Start and switch buttons are disabled.
  EXPECT_FALSE(DebugExitAllowed);
  EXPECT_FALSE(host.startEnabled);
  EXPECT_FALSE(host.switchesEnabled);
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(Hex(host.sent[0]), "7E AA 90 00 00 00 00 00 00 00 00 00 3A E7");
  Reply(FrameClassCommand, 0x90);
  EXPECT_EQ(Hex(host.sent[1]), "7E AA 01 32 32 00 00 00 00 00 00 00 AB E7");
  Reply(FrameClassCommand, 0x01);
  EXPECT_EQ(host.Commands().back(), "AA 11");
  Reply(FrameClassCommand, 0x11);
  EXPECT_FALSE(page.testRunning());
  EXPECT_EQ(page.testsDone(), 1);
  // The last end-of-count answer gives back the exit, the Start button and an idle page, with no
  // fourth frame.
  EXPECT_TRUE(DebugExitAllowed);
  EXPECT_TRUE(page.commandIdle());
  EXPECT_TRUE(host.startEnabled);
  EXPECT_EQ(host.sent.size(), 3u);
}

TEST_F(PageTest, TheRepeatTestCountsItsCountsToTheNumberAsked) {
  // (count typed, stop after this many end-of-count replies or -1, counts expected)
  const struct {
    const char* typed;
    int stopAfter;
    int counts;
  } cases[] = {{"3", -1, 3}, {"2", 1, 2}, {"-1", 4, 5}, {"5", 0, 1}};
  for (const auto& c : cases) {
    PageHost h;
    EngineeringDebug p(h, nullptr);
    p.OnTestStart(c.typed);
    if (c.stopAfter == 0) p.OnTestStop();
    Feed(p, Frame(FrameClassCommand, 0x90, 0xFF));
    int ends = 0;
    // The limit of 20 only keeps an endless test from looping forever here.
    while (p.testRunning() && ends < 20) {
      Feed(p, Frame(FrameClassCommand, 0x01, 0xFF));
      Feed(p, Frame(FrameClassCommand, 0x11, 0xFF));
      ++ends;
      if (ends == c.stopAfter) p.OnTestStop();
    }
    int starts = 0, finishes = 0, modes = 0;
    for (const auto& n : h.Commands()) {
      starts += n == "AA 01";
      finishes += n == "AA 11";
      modes += n == "AA 90";
    }
    EXPECT_EQ(modes, 1) << c.typed;
    EXPECT_EQ(starts, c.counts) << c.typed;
    EXPECT_EQ(finishes, c.counts) << c.typed;
    EXPECT_EQ(p.testsDone(), c.counts) << c.typed;
    EXPECT_FALSE(p.testRunning());
  }
}

// Each command of the page closes an open prompt first; the repeat test's frames do not.
TEST_F(PageTest, CommandsButTheRepeatTestsCloseAnOpenPrompt) {
  // A step and a poll tick each close an open prompt, so two closes after both.
  page.OnStep(0, 1, "12");
  EXPECT_EQ(host.promptsClosed, 1);
  page.OnPollTick();
  EXPECT_EQ(host.promptsClosed, 2);
  PageHost h;
  EngineeringDebug p(h, nullptr);
  // A second page on its own host, so the repeat test's frames are counted apart from the prompts
  // closed above.
  p.OnTestStart("1");
  Feed(p, Frame(FrameClassCommand, 0x90, 0xFF));
  Feed(p, Frame(FrameClassCommand, 0x01, 0xFF));
  Feed(p, Frame(FrameClassCommand, 0x11, 0xFF));
  EXPECT_EQ(h.Commands(), (std::vector<std::string>{"AA 90", "AA 01", "AA 11"}));
  EXPECT_EQ(h.promptsClosed, 0);
}

TEST_F(PageTest, ATestCountOfZeroOrNotANumberStartsNothing) {
  // Stop with nothing running is harmless and leaves the exit allowed.
  page.OnTestStop();
  page.OnTestStart("0");
  EXPECT_TRUE(host.sent.empty());
  EXPECT_TRUE(DebugExitAllowed);
  // "0" starts nothing silently; "2.5" starts nothing and says why.
  page.OnTestStart("2.5");
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(host.LastMessage(), "Please input integer for test times!");
  // The count is a signed 32-bit number: beyond it the text used to wrap to -1, an endless test.
  for (const char* typed : {"99999999999999999999", "2147483648", "-2147483649", "-99999999999999999999"}) {
    page.OnTestStart(typed);
    EXPECT_TRUE(host.sent.empty()) << typed;
    EXPECT_FALSE(page.testRunning()) << typed;
    EXPECT_EQ(host.LastMessage(), "Please input an integer between -2147483648 and 2147483647 for test times!") << typed;
  }
  // The ends of the range are counts.
  for (const char* typed : {"2147483647", "-2147483648"}) {
    PageHost h;
    EngineeringDebug p(h, nullptr);
    p.OnTestStart(typed);
    EXPECT_TRUE(p.testRunning()) << typed;
    EXPECT_EQ(p.testCount(), std::strtoll(typed, nullptr, 10)) << typed;
  }
}

TEST_F(PageTest, ARepeatTestEndsWhenTheBoardStopsAnsweringOrRefuses) {
  page.OnTestStart("3");
  Reply(FrameClassCommand, 0x90);
  // With no answer to the start for kCountTimeoutMs the test ends, the page can be left, and the
  // operator is told "Repeat test" was given up.
  AdvanceAndPoll(page, EngineeringDebug::kCountTimeoutMs);
  EXPECT_FALSE(page.testRunning());
  EXPECT_TRUE(DebugExitAllowed);
  EXPECT_EQ(host.LastMessage(), GivenUpBox("Repeat test"));
  // Answering the reset sent after the give-up frees the page for the second run.
  Reply(FrameClassCommand, 0xFF);  // the reset after the give-up

  page.OnTestStart("3");
  Reply(FrameClassCommand, 0x90);
  // A fault reply to the start ends the test and frees the page at once, with the refusal's words.
  Reply(FrameClassFault, 0x01, 0x02);
  EXPECT_FALSE(page.testRunning());
  EXPECT_TRUE(page.commandIdle());
  EXPECT_EQ(host.LastMessage(), RefusedText(1));
}

// While the test runs, leaving the tab, Exit and Machine Reset send nothing and the page stays
// open, even though the step moved the board.
TEST_F(PageTest, NoResetIsSentWhileTheRepeatTestRunsAndExitIsRefused) {
  page.OnStep(0, 0, "3");
  page.OnTestStart("-1");
  const size_t before = host.sent.size();
  page.OnLeaveTab();
  page.OnExit(Needles());
  page.OnMachineReset();
  EXPECT_EQ(host.sent.size(), before);
  EXPECT_EQ(host.closed, 0);
  // Stopped before the mode was answered, the test runs one count; then leaving the tab sends the
  // reset the moved board needs.
  page.OnTestStop();
  Reply(FrameClassCommand, 0x90);
  Reply(FrameClassCommand, 0x01);
  Reply(FrameClassCommand, 0x11);
  page.OnLeaveTab();
  EXPECT_EQ(host.Commands().back(), "AA FF");
}

// The pressure target, a needle position and the machine reset are each awaited alone: while one
// is unanswered, each of the others, the same one again and the repeat test's Start are refused
// with "Operation not finished!" and send nothing, so no second wait replaces the first. Answered,
// the page takes the next one; unanswered, the reset goes out and then the one awaited is the one
// named (the machine reset: that the screen can be left), the pressure's buttons come back with
// it, and its late answer changes nothing.
TEST_F(PageTest, OneOperationIsAwaitedAtATimeAndTheOneGivenUpIsNamed) {
  // The expected texts below are those of language index 1.
  AppSettings.LanguageIndex = 1;
  struct Operation {
    const char* name;
    void (*press)(EngineeringDebug&);
    uint8_t cls, command;
  };
  const Operation operations[] = {
      {"Pressure target", [](EngineeringDebug& p) { p.OnPressureSend("2300", "0", Needles()); }, FrameClassDebug, 0x08},
      {"Needle position 2", [](EngineeringDebug& p) { p.OnNeedleSend(1, Needles()); }, FrameClassDebug,
       analyzer::NeedlePositionCommand(2)},
      {"Machine Reset", [](EngineeringDebug& p) { p.OnMachineReset(); }, FrameClassCommand, 0xFF},
  };
  for (const Operation& first : operations) {
    for (const bool answered : {true, false}) {
      SCOPED_TRACE(std::string(first.name) + (answered ? ", answered" : ", unanswered"));
      PageHost h;
      EngineeringDebug p(h, nullptr);
      first.press(p);
      ASSERT_EQ(h.sent.size(), 1u);
      EXPECT_EQ(h.sent[0][1], first.cls);
      EXPECT_EQ(h.sent[0][2], first.command);
      for (const Operation& second : operations) {
        // Every operation, the one awaited included, is refused with words and sends nothing.
        second.press(p);
        EXPECT_EQ(h.sent.size(), 1u) << second.name;
        EXPECT_EQ(h.LastMessage(), "Operation not finished!") << second.name;
      }
      p.OnTestStart("1");
      EXPECT_EQ(h.sent.size(), 1u);
      EXPECT_FALSE(p.testRunning());
      const size_t told = h.messages.size();
      // Four messages: three "Operation not finished!" plus the refusal of the repeat test's
      // Start.
      EXPECT_EQ(told, 4u);
      if (answered) {
        // The matching answer frees the page without a word, and the next operation goes out as
        // the second frame.
        Feed(p, Frame(first.cls, first.command, 0x08, 0xFC));
        EXPECT_TRUE(p.commandIdle());
        EXPECT_FALSE(p.waiting());
        EXPECT_EQ(h.messages.size(), told);
        operations[1].press(p);  // the next one goes out
        EXPECT_EQ(h.sent.size(), 2u);
        continue;
      }
      AdvanceAndPoll(p, EngineeringDebug::kReplyTimeoutMs);
      ASSERT_EQ(h.messages.size(), told + 1);
      // A machine reset left unanswered brings no second reset, only the words that the screen can
      // be left, and frees the page.
      if (first.cls == FrameClassCommand) {
        EXPECT_EQ(h.LastMessage(), "No reply from the analyzer to the reset; the screen can be left!");
        EXPECT_EQ(h.sent.size(), 1u);  // no second reset
        EXPECT_TRUE(p.commandIdle());
        continue;
      }
      EXPECT_EQ(h.LastMessage(), GivenUpBox(first.name));
      EXPECT_EQ(h.Commands().back(), "AA FF");
      // Two frames when the words were shown: the operation and then the reset.
      EXPECT_EQ(h.sentAtMessage.back(), 2u);  // the reset went out before the words
      EXPECT_TRUE(h.switchesEnabled);
      EXPECT_TRUE(h.startEnabled);
      EXPECT_TRUE(h.pressureEnabled);
      // The late answer to the operation does not free the page; only the reset's answer does.
      Feed(p, Frame(first.cls, first.command, 0x08, 0xFC));  // late: changes nothing
      EXPECT_FALSE(p.commandIdle());
      Feed(p, Frame(FrameClassCommand, 0xFF, 0xFF));  // the reset's answer
      EXPECT_TRUE(p.commandIdle());
      EXPECT_EQ(h.sent.size(), 2u);
    }
  }
}

// Exit of the page and Stop, pressed while the repeat test runs: neither is silent. Exit is
// refused and says the test must be stopped first; Stop says the test ends with the count under
// way, and it does: the next count is not started and the page can then be left.
TEST_F(PageTest, ExitAndStopDuringTheRepeatTestAreAnswered) {
  AppSettings.LanguageIndex = 1;
  page.OnTestStart("-1");
  Reply(FrameClassCommand, 0x90);
  Reply(FrameClassCommand, 0x01);
  // Frames so far; Stop must add none and only waits for the count under way.
  const size_t sent = host.sent.size();
  page.OnExit(Needles());
  EXPECT_EQ(host.LastMessage(), "The repeat test is running, please stop it first!");
  EXPECT_EQ(host.closed, 0);
  page.OnTestStop();
  EXPECT_EQ(host.LastMessage(), "The repeat test stops when the count under way ends!");
  EXPECT_TRUE(page.testRunning());
  EXPECT_EQ(host.sent.size(), sent);
  // The count's end, answered, sends no next start and ends the test.
  Reply(FrameClassCommand, 0x11);  // the count's end
  EXPECT_FALSE(page.testRunning());
  EXPECT_EQ(host.Commands().back(), "AA 11");
  const size_t told = host.messages.size();
  // With nothing running Stop stays silent.
  page.OnTestStop();  // nothing runs: nothing to say
  EXPECT_EQ(host.messages.size(), told);
  page.OnExit(Needles());
  EXPECT_EQ(host.closed, 1);
  // Every language has its own words for both.
  for (int lang = 0; lang < 5; ++lang) {
    EXPECT_FALSE(RepeatTestRunningText(lang).empty()) << lang;
    EXPECT_NE(RepeatTestRunningText(lang), RepeatTestStoppingText(lang)) << lang;
    if (lang != 1) EXPECT_NE(RepeatTestRunningText(lang), RepeatTestRunningText(1)) << lang;
  }
}

TEST_F(PageTest, ExitStoresTheNeedlePositionsAndClosesAtOnceWhenTheBoardWasNotMoved) {
  // The page stores the needle positions through this connection, so it is opened first.
  conn.Connect();
  // The board never moved, so no reset: the page closes at once and the five positions land in one
  // EngineeringDebug row, joined here for comparison.
  page.OnExit(Needles("1", "-2", "3", "-4", "255"));
  EXPECT_EQ(host.closed, 1);
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(RawScalar("select Needle1||','||Needle2||','||Needle3||','||Needle4||','||Needle5 from EngineeringDebug"),
            "1,-2,3,-4,255");
  EXPECT_EQ(RawCount("select count(*) from EngineeringDebug"), 1);
}

TEST_F(PageTest, ExitAfterAMoveResetsTheBoardAndClosesOnItsReplyOrAfterTheTimeOut) {
  // A moved board is reset on Exit, and the page closes only on the reset's answer.
  page.OnStep(3, 1, "5");
  page.OnExit(Needles());
  EXPECT_EQ(host.Commands().back(), "AA FF");
  EXPECT_EQ(host.closed, 0);
  Reply(FrameClassCommand, 0xFF);
  EXPECT_EQ(host.closed, 1);

  PageHost h;
  EngineeringDebug silent(h, nullptr);
  silent.OnStep(0, 0, "1");
  silent.OnExit(Needles());
  // With no answer the page still closes after kReplyTimeoutMs and says the reset went unanswered.
  AdvanceAndPoll(silent, EngineeringDebug::kReplyTimeoutMs);
  EXPECT_EQ(h.closed, 1);
  EXPECT_EQ(h.LastMessage(), ResetUnansweredText(LeftPlace::Screen, 1));
}

TEST_F(PageTest, AnExitRefusedByTheNeedleCheckLeavesThePageUsable) {
  // A needle that is not an integer refuses the exit with words but leaves Exit enabled and the
  // page idle, so the machine reset after it is the only frame.
  page.OnExit(Needles("0", "x"));
  EXPECT_EQ(host.LastMessage(), "Please input integer for needle position!");
  EXPECT_TRUE(host.exitEnabled);
  EXPECT_TRUE(page.commandIdle());
  page.OnMachineReset();
  EXPECT_EQ(host.Commands(), (std::vector<std::string>{"AA FF"}));
}

// ---- The debug screen against the board simulator.

class DebugScreenTest : public ServiceScreenTest {};

// Against the board simulator: each RunUntil whose condition returns true runs its body once on
// the screen's loop.
TEST_F(DebugScreenTest, LeavingTab1ResetsAMovedBoardEveryTime) {
  CDebugSel screen(nullptr);
  std::vector<size_t> counts;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.RunUntil([&] {
                              screen.SelectTab(1);
                              screen.SelectTab(0);
                              return true;
                            });
                            // Before any move, leaving tab 1 sends nothing, so the count is 0.
                            counts.push_back(sim.ReceivedCount());
                            s.RunUntil([&] {
                              screen.page1()->logic()->OnStep(0, 1, "12");
                              return true;
                            });
                            // After one step each of two tab switches sends its own reset, waiting
                            // until the page is idle before the next; the count reaches 3, and
                            // Exit later adds a fourth frame, a third reset.
                            sim.WaitForReceived(1, 3000);
                            for (int i = 0; i < 2; ++i) {
                              s.RunUntil([&] {
                                screen.SelectTab(1);
                                screen.SelectTab(0);
                                return true;
                              });
                              sim.WaitForReceived(2 + i, 3000);
                              s.RunUntil([&] { return screen.page1()->logic()->commandIdle(); }, 3000);
                            }
                            counts.push_back(sim.ReceivedCount());
                            s.RunUntil([&] { return !screen.page1()->logic()->waiting(); }, 3000);
                            s.RunUntil([&] {
                              screen.page1()->logic()->OnExit(Needles());
                              return true;
                            });
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(counts, (std::vector<size_t>{0u, 3u}));
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"EF 03", "AA FF", "AA FF", "AA FF"}));
  EXPECT_TRUE(screen.IsEnded());
}

// The board on the program clock takes 5 s over each count: it works on the test's counts only as
// the clock moves, so the operator's Exit comes while the test runs.
TEST_F(DebugScreenTest, TheRepeatTestRunsItsCountsOnTheBoard) {
  // Acknowledging each count's start takes 5 s of program time, so the counts advance only as the
  // script moves the clock.
  sim.UseProgramClock();
  sim.SetAckDelay(0x01, 5000);
  CDebugSel screen(nullptr);
  int done = 0;
  bool refusedExit = false;
  std::string exitBox;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.RunUntil([&] {
                              screen.page1()->logic()->OnTestStart("2");
                              return true;
                            });
                            // Exit pressed while the test runs is refused with a box and the
                            // screen stays open.
                            s.Press(screen.page1()->GetDlgItem(ui::IDCANCEL));  // refused while it runs, and said
                            exitBox = TakeBox(s);
                            refusedExit = !screen.IsEnded();
                            // 500 ms steps, at most 200 of them (100 s), until both counts have
                            // ended.
                            for (int i = 0; i < 200 && screen.page1()->logic()->testRunning(); ++i) {
                              s.Advance(500);
                              s.RunUntil([&] { return !screen.page1()->logic()->testRunning(); }, 100);
                            }
                            done = screen.page1()->logic()->testsDone();
                            s.RunUntil([&] {
                              screen.page1()->logic()->OnExit(Needles());
                              return true;
                            });
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_TRUE(refusedExit);
  EXPECT_EQ(exitBox, "The repeat test is running, please stop it first!");
  EXPECT_EQ(done, 2);
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"AA 90", "AA 01", "AA 11", "AA 01", "AA 11"}));
  EXPECT_TRUE(screen.IsEnded());
}

// A prompt left open (the switch's "opened" message) is closed before the next command goes to
// the board, so it never stands over what that command brings.
TEST_F(DebugScreenTest, AnOpenPromptIsClosedBeforeTheNextCommand) {
  CDebugSel screen(nullptr);
  std::string shown;
  bool closed = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            // Opening switch 0 leaves the "opened" prompt standing.
                            s.Press(CService::kSwitchIds[0]);
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            shown = s.MessageBoxText();
                            s.RunUntil([&] {
                              screen.page1()->logic()->OnStep(0, 1, "12");
                              return true;
                            });
                            // The step must close that prompt by itself; should it not, the script
                            // answers it so the run still ends and the failure shows in closed.
                            closed = s.RunUntil([&] { return s.MessageBox() == nullptr; }, 1000);
                            if (!closed) s.AnswerMessageBox(1);
                            sim.WaitForReceived(2, 3000);
                            s.RunUntil([&] { return !screen.page1()->logic()->waiting(); }, 3000);
                            s.RunUntil([&] {
                              screen.page1()->logic()->OnExit(Needles());
                              return true;
                            });
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(shown, "60V Output opened!");
  EXPECT_TRUE(closed);
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"EF 00", "EF 03", "AA FF"}));
}

TEST_F(DebugScreenTest, ARefusedEngineeringCommandIsReported) {
  // The simulator refuses the next debug command 0x05, the one the third step button sends.
  sim.RefuseNextDebug(0x05);
  CDebugSel screen(nullptr);
  std::string box;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CService::kStepButtonIds[2]);
                            box = TakeBox(s);
                            // Cancel after the refused step still sends the reset and ends the
                            // screen.
                            s.Press(ui::IDCANCEL);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(box, "注射器运动出错！");
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"EF 05", "AA FF"}));
  EXPECT_TRUE(screen.IsEnded());
}

TEST_F(DebugScreenTest, ASilentBoardStillLetsTheScreenClose) {
  // A silent board answers nothing: the step and the reset on Cancel go unanswered.
  sim.SetSilent(true);
  CDebugSel screen(nullptr);
  std::string box;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CService::kStepButtonIds[0]);
                            s.Press(ui::IDCANCEL);
                            // Moving past kReplyTimeoutMs by 1000 ms gives up the reset, which
                            // shows its box and lets the screen end.
                            s.Advance(EngineeringDebug::kReplyTimeoutMs + 1000);
                            box = TakeBox(s);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(box, ResetUnansweredText(LeftPlace::Screen, 1));
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace
