// The test screen over the board simulator when the board's answer to a command it waits for
// is withheld, comes twice or comes late: every wait has its deadline, and each operation is
// booked once.
#include <string>
#include <vector>

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"
#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "controls/message_box_dlg.h"
#include "measurement/count_cycle.h"
#include "measurement/screen/board_reports.h"
#include "measurement/screen/sample_test_screen.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/ui/message_box.h"
#include "counted_sample.h"
#include "tests/support/rinse_finished_key.h"

using namespace measurement;

namespace {

class ScreenReplyDeadlines : public CountedSampleTest {
 protected:
  int BoardCountNumber() {
    int n = 0;
    sim.WithModel([&](boardsim::BoardModel& m) { n = m.countNumber(); });
    return n;
  }
};

// The end-of-test reply is lost on the line: the result is stored already; once a real analyzer
// would have drained and rinsed (20 s) the board is asked for its last frame (never for a second
// end of test), the reply it sends again makes the screen ready with its buttons, and nothing is
// booked as timed out.
TEST_F(ScreenReplyDeadlines, EndOfTestReplyWithheldIsAskedForAgainWithinSeconds) {
  CSampleTest screen(nullptr);
  bool dropped = false, ready = false, exitEnabled = false;
  std::string line;
  size_t before = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);  // the start-up pause of Exit and Service
                            before = sim.ReceivedCount();
                            // The board takes its time over each count; once it runs the
                            // second, the next acknowledgement it sends is the end of test's.
                            sim.SetCountDelay(2000);
                            sim.PressCountKey();
                            dropped = s.RunUntil([&] { return BoardCountNumber() == 2; }, 8000);
                            sim.DropNext(boardsim::Target::Ack);
                            ASSERT_TRUE(s.RunUntil([&] { return screen.cycle().state() == CycleState::Finishing; }, 8000));
                            s.RunUntil([] { return false; }, 300);
                            EXPECT_EQ(screen.cycle().state(), CycleState::Finishing);
                            s.Advance(kEndOfTestAskMs + 600);
                            ready = s.RunUntil([&] { return screen.ready() && s.Enabled(IDC_EXIT); }, 3000);
                            exitEnabled = s.Enabled(IDC_EXIT) && s.Enabled(IDC_RETEST);
                            line = s.Text(IDC_MESSAGE);
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(ready);
  EXPECT_TRUE(exitEnabled);
  EXPECT_EQ(line, "");
  EXPECT_EQ(ReceivedTimes(before, "AA 11"), 1u);
  EXPECT_EQ(ReceivedTimes(before, "5A 01"), 1u);
  EXPECT_EQ(Scalar("select count(*) from Person"), "1");
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Test time out'"), "0");
  EXPECT_TRUE(screen.IsEnded());
}

// A fault report while the automatic rinse runs: the board has stopped, so the rinse is given up
// at the fault, not after its longest time. It is booked (the board may have rinsed), the status
// is "Ready" again, the screen can be left and the next sample is counted.
TEST_F(ScreenReplyDeadlines, RinseStoppedByAFaultIsGivenUpAtTheFault) {
  Sql("update SysSetting set AutoCleanTime=1");
  CSampleTest screen(nullptr);
  std::string question, fault, status, line;
  bool exitEnabled = false, counted = false;
  float afterFault = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.RefuseNext(0x40, 3);  // DD 40 03: "Carriage abnormal!", no AA 40 FF
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 8000));
                            question = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            fault = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            status = s.Text(IDC_STATUS);
                            line = s.Text(IDC_MESSAGE);
                            exitEnabled = s.Enabled(IDC_EXIT) && s.Enabled(IDC_SERVICE);
                            afterFault = analyzer::Reagents().volumes().DiluentVol;
                            // The next sample is counted; its own rinse is declined.
                            sim.PressCountKey();
                            if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) s.AnswerMessageBox(ui::IDCANCEL);
                            counted = s.RunUntil([&] { return screen.hasResult() == 2 && screen.ready(); }, 15000);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(question, "System will rinse automatically, please wait after confirmation");
  EXPECT_EQ(fault, "Carriage abnormal!");
  EXPECT_EQ(status, "Ready");
  // The red message line names the fault its box said; no notice of a rinse without reply.
  EXPECT_EQ(line, "Carriage abnormal!");
  EXPECT_TRUE(exitEnabled);
  // One count (17.97 mL) and the rinse given up (17.68 mL) of the 5000 mL.
  EXPECT_NEAR(afterFault, 5000.0f - 17.97f - 17.68f, 0.01f);
  EXPECT_TRUE(counted);
  EXPECT_TRUE(screen.IsEnded());
}

// The rinse question stands after a count, and a fault that stops the board comes under it (the
// board's bytes are read while it stands; the fault's box opens over it). The rinse is withdrawn,
// as on every counting screen: neither answer sends a rinse to the stopped board, books one or
// declines one (it is asked again after the next count). After a fault that only stops the board
// Exit is back at once, no rinse being waited for; after one that closes the screen the screen
// closes on the reset's answer.
// A fault that comes earlier, while the count's end of test is still awaited, withdraws the rinse
// as well: the count is given up at the fault's deadline and the board reset, and the end taken
// then asks nothing and sends no rinse behind the reset, whether the rinse would be asked about
// or, after three declines, started at once; the fault's box is the only one.
TEST_F(ScreenReplyDeadlines, AFaultUnderTheRinseQuestionWithdrawsTheRinse) {
  const struct Case {
    const char* name;
    std::vector<uint8_t> fault;
    const char* box;
    bool closes;  // the fault stops the screen: it resets the board and closes
    int answer;   // to the rinse question
    bool atCountEnd = false;  // the fault comes while the end of test is awaited, before any question
    int declined = 0;         // the rinse questions declined before this count
  } cases[] = {
      {"a fault that closes the screen, Cancel", Frame(0xDD, 0x61), "Carriage detection error!", true, ui::IDCANCEL},
      {"a fault that only stops the board, OK", Frame(0xDD, 0x01, {0x02}), "Liquid syringe abnormal!", false, ui::IDOK},
      {"a fault that only stops the board, Cancel", Frame(0xDD, 0x01, {0x02}), "Liquid syringe abnormal!", false,
       ui::IDCANCEL},
      {"a fault while the end of test is awaited, the rinse to be asked", Frame(0xDD, 0x01, {0x02}),
       "Liquid syringe abnormal!", false, ui::IDOK, true},
      {"a fault while the end of test is awaited, the rinse to start unasked", Frame(0xDD, 0x01, {0x02}),
       "Liquid syringe abnormal!", false, ui::IDOK, true, 3},
  };
  Sql("update SysSetting set AutoCleanTime=1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    analyzer::Soak.TestsSinceAutoClean = 0;
    analyzer::Soak.RinsePromptsDeclined = c.declined;
    CSampleTest screen(nullptr);
    std::string question, box, status;
    std::vector<std::string> boxesAfterGiveUp;
    bool exitBack = false;
    float cleanerAtFault = 0, cleanerAfter = 0;
    size_t atFault = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              const auto readCleaner = [&](float& into) {
                                s.RunUntil([&] {
                                  into = analyzer::Reagents().volumes().CleanerVol;
                                  return true;
                                });
                              };
                              if (c.atCountEnd) {
                                sim.WithholdNext(analyzer::cmd::EndOfCount);
                                sim.PressCountKey();
                                ASSERT_TRUE(s.RunUntil(
                                    [&] { return screen.cycle().state() == CycleState::Finishing && !screen.saving(); },
                                    15000));
                                atFault = sim.ReceivedCount();
                                sim.SendRaw(c.fault);
                                ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000));
                                box = s.MessageBoxText();
                                // The fault's deadline: the count is given up, the board reset, and its
                                // end taken (the soak reminder and the rinse decided).
                                s.Advance(1000);
                                ASSERT_TRUE(
                                    s.RunUntil([&] { return ReceivedSince(atFault, "AA FF") && screen.rinseDecided(); }, 5000));
                                readCleaner(cleanerAtFault);
                                // Every box standing now is answered OK, the top one first.
                                for (int guard = 0; guard < 4 && s.RunUntil([&] { return s.MessageBox() != nullptr; }, 500);
                                     ++guard) {
                                  boxesAfterGiveUp.push_back(s.MessageBoxText());
                                  s.AnswerMessageBox(ui::IDOK);
                                }
                              } else {
                                sim.PressCountKey();
                                ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                                question = s.MessageBoxText();
                                readCleaner(cleanerAtFault);
                                atFault = sim.ReceivedCount();
                                sim.SendRaw(c.fault);
                                ASSERT_TRUE(s.RunUntil(
                                    [&] { return s.MessageBox() != nullptr && s.MessageBoxText() != question; }, 5000));
                                box = s.MessageBoxText();
                                s.AnswerMessageBox(ui::IDOK);
                                ASSERT_TRUE(s.RunUntil(
                                    [&] { return s.MessageBox() != nullptr && s.MessageBoxText() == question; }, 5000));
                                s.AnswerMessageBox(c.answer);
                              }
                              if (c.closes) {
                                ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(atFault, "AA 91"); }, 5000));
                                s.Advance(1600);
                                s.RunUntil([&] { return screen.IsEnded(); }, 5000);
                              } else {
                                exitBack = s.RunUntil([&] { return s.Enabled(IDC_EXIT); }, 3000);
                                status = s.Text(IDC_STATUS);
                                // Time for a rinse the answer (or the count's end) might have sent to
                                // reach the board.
                                s.RunUntil([] { return false; }, 500);
                                Leave(s, screen);
                              }
                              readCleaner(cleanerAfter);
                            }));
    EXPECT_EQ(question, c.atCountEnd ? "" : "System will rinse automatically, please wait after confirmation");
    EXPECT_EQ(box, c.box);
    if (c.atCountEnd) EXPECT_EQ(boxesAfterGiveUp, std::vector<std::string>{c.box});
    EXPECT_EQ(ReceivedTimes(atFault, "AA 40"), 0u);
    EXPECT_EQ(cleanerAfter, cleanerAtFault);
    // Neither started (which would reset the count since the last rinse) nor declined.
    EXPECT_EQ(analyzer::Soak.TestsSinceAutoClean, 1);
    EXPECT_EQ(analyzer::Soak.RinsePromptsDeclined, c.declined);
    if (!c.closes) {
      EXPECT_TRUE(exitBack);
      EXPECT_EQ(status, "Ready");
    }
    EXPECT_TRUE(screen.IsEnded());
  }
}

// The rinse's end never comes and no fault says why: while it is awaited the status says that
// the chambers are being cleaned, a count key press is answered in the message line and starts
// nothing, and Exit and Service are not offered; after the rinse's longest time the screen gives
// it up with a message, books it, tells the board to take samples again, counts and can be left.
TEST_F(ScreenReplyDeadlines, RinseThatNeverEndsIsGivenUpWithAMessage) {
  Sql("update SysSetting set AutoCleanTime=1");
  CSampleTest screen(nullptr);
  std::string question, rinsing, keyLine, line, status;
  bool counted = false, exitWhileRinsing = true, serviceWhileRinsing = true, exitAfter = false;
  size_t beforeKey = 0, afterKey = 0, startsWhileRinsing = 0, beforeGiveUp = 0, sampleModeAfter = 0, resetsAfter = 0;
  float afterGiveUp = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.AnswerNext(0x40, 0x00);  // the rinse is never said to be done
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 8000));
                            question = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(0, "AA 40"); }, 3000));
                            rinsing = s.Text(IDC_STATUS);
                            beforeKey = sim.ReceivedCount();
                            sim.PressCountKey();
                            s.RunUntil([&] { return s.Text(IDC_MESSAGE) == "Rinse procedure in progress!"; }, 5000);
                            keyLine = s.Text(IDC_MESSAGE);
                            afterKey = sim.ReceivedCount();
                            s.Advance(60000);
                            // Exit and Service are not offered while the rinse runs.
                            exitWhileRinsing = s.Enabled(IDC_EXIT);
                            serviceWhileRinsing = s.Enabled(IDC_SERVICE);
                            beforeGiveUp = sim.ReceivedCount();
                            s.Advance(kRinseDeadlineMs - 60000);
                            // The board is reset, and its answer makes the screen ready.
                            s.RunUntil([&] { return ReceivedSince(beforeGiveUp, "AA FF") && screen.ready(); }, 3000);
                            sampleModeAfter = ReceivedTimes(beforeGiveUp, "AA 90");
                            resetsAfter = ReceivedTimes(beforeGiveUp, "AA FF");
                            exitAfter = s.Enabled(IDC_EXIT);
                            line = s.Text(IDC_MESSAGE);
                            status = s.Text(IDC_STATUS);
                            afterGiveUp = analyzer::Reagents().volumes().DiluentVol;
                            // Long after the key press: a start it had sent would have reached the board.
                            startsWhileRinsing = ReceivedTimes(beforeKey, "AA 01");
                            // The next sample is counted; its own rinse is declined.
                            sim.PressCountKey();
                            if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) s.AnswerMessageBox(ui::IDCANCEL);
                            counted = s.RunUntil([&] { return screen.hasResult() == 2 && screen.ready(); }, 15000);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(question, "System will rinse automatically, please wait after confirmation");
  EXPECT_EQ(rinsing, "Cleaning chambers,please wait...");
  EXPECT_EQ(keyLine, "Rinse procedure in progress!");
  EXPECT_EQ(afterKey, beforeKey);  // no start went to the board
  EXPECT_EQ(startsWhileRinsing, 0u);
  EXPECT_FALSE(exitWhileRinsing);
  EXPECT_FALSE(serviceWhileRinsing);
  // The board left the rinse unanswered: it is reset before anything else (its answer makes the
  // screen ready), not sent back to sample mode as after a rinse it ended.
  EXPECT_EQ(resetsAfter, 1u);
  EXPECT_EQ(sampleModeAfter, 0u);
  EXPECT_TRUE(exitAfter);
  EXPECT_EQ(line, "No reply from the analyzer, the rinse was stopped!");
  EXPECT_EQ(status, "Ready");
  EXPECT_NEAR(afterGiveUp, 5000.0f - 17.97f - 17.68f, 0.01f);
  EXPECT_TRUE(counted);
  EXPECT_TRUE(screen.IsEnded());
}

// The count key pressed while a mechanical fault's box is open: the fault stop resets the board
// and leaves the screen; the key starts no count that the reset would drop without a word.
TEST_F(ScreenReplyDeadlines, KeyUnderAFaultBoxStartsNoCount) {
  CSampleTest screen(nullptr);
  std::string box;
  size_t before = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            before = sim.ReceivedCount();
                            sim.SendRaw(Frame(0xDD, 0x61));
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            box = s.MessageBoxText();
                            sim.PressCountKey();
                            s.RunUntil([] { return false; }, 300);
                            s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
                            ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(before, "AA 91"); }, 3000));
                            s.Advance(1600);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(box, "Carriage detection error!");
  EXPECT_TRUE(ReceivedSince(before, "AA FF"));
  EXPECT_FALSE(ReceivedSince(before, "AA 01"));
  EXPECT_EQ(Scalar("select count(*) from Person"), "0");
  EXPECT_TRUE(screen.IsEnded());
}

// ReTest pressed, and a sample counted while its question is open: OK does not hand the
// retest to the sample counted meanwhile; the question is asked again about it, and a Cancel
// leaves every stored result to its own sample.
TEST_F(ScreenReplyDeadlines, SampleCountedUnderTheReTestQuestionIsAskedAboutAgain) {
  CSampleTest screen(nullptr);
  std::vector<std::string> boxes;
  bool counted = false, third = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            ASSERT_TRUE(CountOne(s, screen));
                            s.Press(IDC_RETEST);
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            boxes.push_back(s.MessageBoxText());
                            sim.SetProfile(boardsim::Profile::Leukocytosis);
                            sim.PressCountKey();
                            counted = s.RunUntil([&] { return screen.hasResult() == 2 && screen.ready(); }, 15000);
                            s.AnswerMessageBox(ui::IDOK);
                            if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 1000)) {
                              boxes.push_back(s.MessageBoxText());
                              s.AnswerMessageBox(ui::IDCANCEL);
                            }
                            sim.SetProfile(boardsim::Profile::Anaemic);
                            third = CountOne(s, screen);
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(counted);
  EXPECT_TRUE(third);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Are you sure to retest the sample?", "Are you sure to retest the sample?"}));
  // Three samples, three rows: the second was not overwritten by the third.
  EXPECT_EQ(Scalar("select count(*) from Person"), "3");
  EXPECT_TRUE(screen.IsEnded());
}

// A repeated "rinse finished" or "awake" reply books and answers its operation once.
TEST_F(ScreenReplyDeadlines, RepeatedRinseAndWakeRepliesAreBookedOnce) {
  Sql("update SysSetting set AutoCleanTime=1");
  CSampleTest screen(nullptr);
  std::vector<std::string> boxes;
  float afterRinse = 0, afterRepeat = 0;
  size_t beforeRepeat = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            const size_t atKey = sim.ReceivedCount();
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 8000));
                            s.AnswerMessageBox(ui::IDOK);  // the rinse question
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            boxes.push_back(s.MessageBoxText());
                            s.AnswerMessageBox(ui::IDOK);
                            // The rinse's own sample-mode request has reached the board first.
                            s.RunUntil([&] { return ReceivedSince(atKey, "AA 90"); }, 3000);
                            afterRinse = analyzer::Reagents().volumes().DiluentVol;
                            beforeRepeat = sim.ReceivedCount();
                            sim.SendRaw(Frame(0xAA, 0x40, {0xFF}));
                            if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 500)) {
                              boxes.push_back(s.MessageBoxText());
                              s.AnswerMessageBox(ui::IDOK);
                            }
                            afterRepeat = analyzer::Reagents().volumes().DiluentVol;
                            Leave(s, screen);
                          }));
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "Rinsing finished, press aspirate key to continue with sample test or press \"Exit\" to exit"});
  // One count (17.97 mL) and one rinse (17.68 mL) of the 5000 mL.
  EXPECT_NEAR(afterRinse, 5000.0f - 17.97f - 17.68f, 0.01f);
  EXPECT_EQ(afterRepeat, afterRinse);
  EXPECT_FALSE(ReceivedSince(beforeRepeat, "AA 90"));
  EXPECT_TRUE(screen.IsEnded());
}

// After the automatic rinse the box "Rinsing finished, press aspirate key to continue with sample
// test ..." stands past the sample mode's deadline (the operator reads it), and the operator then
// does as it says: presses the analyzer's key. The board's answer to the sample mode, sent as the
// rinse ended, is taken while the box stands: no analyzer that does not answer is told, the status
// says "Ready", no reset goes out, and the one press closes the box and counts the next sample.
TEST_F(ScreenReplyDeadlines, TheKeyUnderRinsingFinishedContinuesWithTheSampleTest) {
  Sql("update SysSetting set AutoCleanTime=1");
  CSampleTest screen(nullptr);
  support::KeyUnderRinseFinished box;
  std::string lineUnder, statusUnder, line;
  bool counted = false;
  size_t atKey = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                            box = support::PressKeyUnderRinseFinished(s, [&] {
                              lineUnder = s.Text(IDC_MESSAGE);
                              statusUnder = s.Text(IDC_STATUS);
                              atKey = sim.ReceivedCount();
                              sim.PressCountKey();
                            });
                            counted = s.RunUntil([&] { return screen.hasResult() == 2 && screen.ready(); }, 15000);
                            line = s.Text(IDC_MESSAGE);
                            Leave(s, screen);
                          }));
  const std::string finished =
      "Rinsing finished, press aspirate key to continue with sample test or press \"Exit\" to exit";
  EXPECT_EQ(box.finished, finished);
  EXPECT_EQ(box.stillShown, finished);
  EXPECT_EQ(lineUnder, "");
  EXPECT_EQ(statusUnder, "Ready");
  EXPECT_TRUE(box.closed);
  EXPECT_EQ(box.again, "System will rinse automatically, please wait after confirmation");
  EXPECT_TRUE(counted);
  EXPECT_EQ(line, "");
  EXPECT_EQ(ReceivedTimes(atKey, "AA 01"), 1u);
  EXPECT_EQ(ReceivedTimes(atKey, "AA FF"), 0u);
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result like '%not counted%'"), "0");
  EXPECT_TRUE(screen.IsEnded());
}

// A box over "Rinsing finished ..." while it stands: a board fault's (its box opens over the rinse
// box) or a question of another part of the program's. The analyzer's key pressed then closes
// neither box and starts no count; the press is refused in the message line (and the fault is in
// the system log). Once the box over it is answered the key closes the rinse box and counts.
class TestScreenKeyUnderABoxOverRinsingFinished : public ScreenReplyDeadlines,
                                                   public ::testing::WithParamInterface<support::OverRinseBox> {};

TEST_P(TestScreenKeyUnderABoxOverRinsingFinished, IsRefused) {
  const support::OverRinseBox over = GetParam();
  Sql("update SysSetting set AutoCleanTime=1");
  CSampleTest screen(nullptr);
  support::BoxOverRinseFinished box;
  const std::string refusal = TestScreenText(ScreenText::KeyUnderBox, 1);
  size_t atKey = 0, atSecondKey = 0;
  bool counted = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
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
                                [&] { return s.Text(IDC_MESSAGE) == refusal; },
                                [&] {
                                  // The press once the board is back from the fault's reset.
                                  s.RunUntil([&] { return screen.cycle().TakesKey(); }, 15000);
                                  atSecondKey = sim.ReceivedCount();
                                  sim.PressCountKey();
                                });
                            counted = s.RunUntil([&] { return screen.hasResult() == 2 && screen.ready(); }, 15000);
                            Leave(s, screen);
                          }));
  const std::string finished =
      "Rinsing finished, press aspirate key to continue with sample test or press \"Exit\" to exit";
  support::ExpectTheBoxStoodOverTheRinseBox(box, over, finished, box.over, {});
  // Nothing counted under the box: the one count is the second press's.
  EXPECT_EQ(ReceivedTimes(atKey, "AA 01"), 1u);
  EXPECT_EQ(ReceivedTimes(atSecondKey, "AA 01"), 1u);
  EXPECT_EQ(box.again, "System will rinse automatically, please wait after confirmation");
  EXPECT_TRUE(counted);
  EXPECT_EQ(Scalar("select Result from SysLog where Event='TYPE:02 '"),
            over == support::OverRinseBox::Fault ? "Liquid syringe abnormal" : "");
  EXPECT_TRUE(screen.IsEnded());
}

INSTANTIATE_TEST_SUITE_P(FaultOrQuestion, TestScreenKeyUnderABoxOverRinsingFinished,
                         ::testing::Values(support::OverRinseBox::Fault, support::OverRinseBox::Question),
                         [](const ::testing::TestParamInfo<support::OverRinseBox>& i) {
                           return i.param == support::OverRinseBox::Fault ? "Fault" : "Question";
                         });

TEST_F(ScreenReplyDeadlines, RepeatedWakeReplyIsBookedOnce) {
  Sql("update SysSetting set DormancyTime=1");
  CSampleTest screen(nullptr);
  float afterWake = 0, afterRepeat = 0;
  size_t beforeWake = 0, beforeRepeat = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            s.Advance(62000);
                            ASSERT_TRUE(s.RunUntil([&] { return screen.standBy(); }, 3000));
                            beforeWake = sim.ReceivedCount();
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.standBy(); }, 3000));
                            ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(beforeWake, "AA 90"); }, 3000));
                            afterWake = analyzer::Reagents().volumes().DiluentVol;
                            beforeRepeat = sim.ReceivedCount();
                            sim.SendRaw(Frame(0xAA, 0x54, {0xFF}));
                            s.RunUntil([] { return false; }, 300);
                            afterRepeat = analyzer::Reagents().volumes().DiluentVol;
                            Leave(s, screen);
                          }));
  EXPECT_NEAR(afterWake, 5000.0f - 8.76f, 0.01f);
  EXPECT_EQ(afterRepeat, afterWake);
  EXPECT_FALSE(ReceivedSince(beforeRepeat, "AA 90"));
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace
