// The count cycle's waits on the test screen (and, for the dispense, on the calibration screen
// too) against the board simulator on the program clock: each wait ends within its time whatever
// the board does with its reply (withheld, refused, lost on the line with a key report after it,
// late behind another reply, or a board silent for a while), the board is never asked for an
// operation twice, and the operator can count again or leave afterwards.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/reagent.h"
#include "calibration/calib_auto.h"
#include "core/screen_registry.h"
#include "measurement/count_cycle.h"
#include "measurement/screen/sample_test_screen.h"
#include "platform/ui/app.h"
#include "platform/sys/clock.h"
#include "platform/ui/message_box.h"
#include "counted_sample.h"

using namespace measurement;

namespace {

class CycleWaits : public CountedSampleTest {
 protected:
  void SetUp() override {
    CountedSampleTest::SetUp();
    sim.UseProgramClock();
  }
  void TearDown() override {
    RegisterScreen("CSpitDiluent", nullptr);
    CountedSampleTest::TearDown();
  }
  static bool CountDone(CSampleTest& screen, int results) {
    return screen.hasResult() == results && screen.cycle().state() == CycleState::Idle && screen.ready();
  }
  // The diluent instruction screen: while it is open the count key is pressed and the dispense
  // goes out; then it is left.
  void DispenseFromTheInstructionScreen() {
    RegisterScreen("CSpitDiluent", [this] {
      const size_t from = sim.ReceivedCount();
      sim.PressCountKey();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::chrono::steady_clock::now() < until && !ReceivedSince(from, "AA A2")) {
        ui::PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return ui::IDOK;
    });
  }
  // The diluent left by the reagent bookkeeping, read on the screen's thread.
  static float DiluentLeft(ui::TestDriver& s) {
    float ml = 0.0f;
    s.RunUntil([&] {
      ml = analyzer::Reagents().volumes().DiluentVol;
      return true;
    });
    return ml;
  }
  // Pre-diluted mode, the start-up pause of Exit and Service over.
  static void ToPrediluted(ui::TestDriver& s) {
    s.Press(IDC_MODE);
    s.Press(IDC_MODE);
    s.Advance(3100);
  }
};

// How the board treats the dispense: its acknowledgement withheld (the board jams), late (35 s,
// after the dispense's 30 s) or refused (DD A2 02).
enum class DispenseFate { Withheld, Late, Refused };

// What a screen that dispenses showed and did around one dispense.
struct DispenseSeen {
  bool busy = false;              // while the board dispenses: the screen waits for it
  bool waitingAtGiveUp = false;   // a second before the dispense's longest time, still waiting
  std::string told;               // what the operator was told (the message line, or a box)
  std::string restoringStatus;    // the status line while the board is reset (the test screen)
  bool leaveWhileRestoring = true;
  bool modeWhileRestoring = true;  // the blood mode: the test screen's Mode, calibration's Setting (a
                                   // batch of another blood type)
  bool ended = false;             // the screen is ready again
  std::string status;             // the status line then (the test screen)
  std::string lineAfter;          // the message line then (the test screen)
  bool leaveAfter = false;
  float bookedMl = 0.0f;
  size_t dispenses = 0, resets = 0;
  bool counted = false;           // the next key press counts the sample
};

// The dispense's acknowledgement withheld, late or refused, on each screen that dispenses (the
// test screen, automatic calibration; the control runs do not dispense): the screen never waits
// for good. Withheld or late, the dispense is given up at its longest time (30 s): the diluent
// booked (the board may have dispensed it), the operator told that the analyzer did not answer the dispense,
// and the board reset before anything else: until it answers the reset the screen says
// "Restoring..." and it can be neither left nor switched to another mode (the board may still be
// dispensing); then "Ready", and a late acknowledgement books nothing again. Refused, nothing was
// dispensed and nothing is booked; the fault is told (the test screen's message line says it, in
// red, behind its box). Either way AA A2 went out once, and the next key press counts the sample,
// without anyone resetting the board but the screen.
TEST_F(CycleWaits, DispenseWithheldLateOrRefusedEndsOnEveryScreenThatDispenses) {
  const auto ArmBoard = [this](DispenseFate fate) {
    if (fate == DispenseFate::Withheld) sim.WithholdNext(0xA2);
    else if (fate == DispenseFate::Late) sim.SetAckDelay(0xA2, 35000);
    else sim.RefuseNext(0xA2, 0x02);
    sim.SetAckDelay(0xFF, 3000);  // the reset takes its time
  };
  const auto TestScreen = [&](DispenseFate fate) {
    DispenseSeen seen;
    Sql("delete from Person");
    DispenseFromTheInstructionScreen();
    CSampleTest screen(nullptr);
    float before = 0.0f;
    size_t from = 0;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              ToPrediluted(s);
                              ArmBoard(fate);
                              from = sim.ReceivedCount();
                              before = DiluentLeft(s);
                              s.Press(IDC_DILUENT);
                              ASSERT_TRUE(ReceivedSince(from, "AA A2"));
                              seen.busy = s.Text(IDC_STATUS) == "Adding diluent..." && !s.Enabled(IDC_EXIT);
                              if (fate == DispenseFate::Refused) {
                                ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                                seen.told = s.MessageBoxText() + " / " + s.Text(IDC_MESSAGE);
                                s.AnswerMessageBox(ui::IDOK);
                              } else {
                                s.Advance(kDispenseLongestMs - 1000);
                                seen.waitingAtGiveUp = !screen.ready();
                                ASSERT_TRUE(RunBoard(s, 2000, [&] { return ReceivedSince(from, "AA FF"); }, 100));
                                s.Advance(1000);
                                seen.told = s.Text(IDC_MESSAGE);
                                seen.restoringStatus = s.Text(IDC_STATUS);
                                seen.leaveWhileRestoring = s.Enabled(IDC_EXIT) || s.Enabled(IDC_SERVICE);
                                seen.modeWhileRestoring = s.Enabled(IDC_MODE);
                              }
                              seen.ended = RunBoard(s, 10000, [&] { return screen.ready(); }, 100);
                              s.RunUntil([] { return false; }, 100);
                              seen.status = s.Text(IDC_STATUS);
                              seen.lineAfter = s.Text(IDC_MESSAGE);
                              seen.leaveAfter = s.Enabled(IDC_EXIT) && s.Enabled(IDC_SERVICE) && s.Enabled(IDC_MODE);
                              RunBoard(s, 6000, [] { return false; });  // a late acknowledgement, if any
                              seen.bookedMl = before - DiluentLeft(s);
                              sim.SetAckDelay(0xFF, -1);
                              s.Press(IDC_MODE);  // whole blood
                              s.Advance(100);
                              seen.counted = CountOne(s, screen);
                              Leave(s, screen);
                            }));
    EXPECT_TRUE(screen.IsEnded());
    seen.dispenses = ReceivedTimes(from, "AA A2");
    seen.resets = ReceivedTimes(from, "AA FF");
    return seen;
  };
  const auto Calibration = [&](DispenseFate fate) {
    DispenseSeen seen;
    Sql("delete from AutoCalibration");
    Sql("insert into AutoCalibration(BatchNo,ExpDate,BloodType,WBC,RBC,HGB,MCV,PLT,C1,C2,C3,C4,C5) "
        "values('CALD','2099-12-31',2,7.2,4.5,135,88,220,1,1,1,1,1)");
    DispenseFromTheInstructionScreen();
    calibration::CCalibAuto screen;
    float before = 0.0f;
    size_t from = 0;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(s.RunUntil([&] { return screen.Cycle().ready() && !screen.Busy(); }));
                              s.RunUntil([&] {
                                screen.LoadBatch("CALD");
                                return true;
                              });
                              ArmBoard(fate);
                              from = sim.ReceivedCount();
                              before = DiluentLeft(s);
                              s.Press(calibration::IDC_CA_DILUENT);
                              ASSERT_TRUE(ReceivedSince(from, "AA A2"));
                              seen.busy = screen.Busy() && !s.Enabled(ui::IDCANCEL);
                              if (fate != DispenseFate::Refused) {
                                s.Advance(kDispenseLongestMs - 1000);
                                seen.waitingAtGiveUp = screen.Busy();
                                ASSERT_TRUE(RunBoard(s, 2000, [&] { return ReceivedSince(from, "AA FF"); }, 100));
                              }
                              ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                              seen.told = s.MessageBoxText();
                              s.AnswerMessageBox(ui::IDOK);
                              if (fate != DispenseFate::Refused) {
                                s.Advance(1000);
                                seen.leaveWhileRestoring = s.Enabled(ui::IDCANCEL);
                                seen.modeWhileRestoring = s.Enabled(calibration::IDC_CA_SETTING);
                              }
                              seen.ended = RunBoard(s, 10000, [&] { return !screen.Busy(); }, 100);
                              s.RunUntil([] { return false; }, 100);
                              seen.leaveAfter = s.Enabled(ui::IDCANCEL) && s.Enabled(calibration::IDC_CA_SETTING);
                              RunBoard(s, 6000, [] { return false; });  // a late acknowledgement, if any
                              seen.bookedMl = before - DiluentLeft(s);
                              sim.SetAckDelay(0xFF, -1);
                              sim.PressCountKey();
                              seen.counted =
                                  RunBoard(s, 30000, [&] { return screen.RunCount() == 1 && !screen.Busy(); }, 100);
                              s.Press(ui::IDCANCEL);
                              s.Advance(600);
                              s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                            }));
    EXPECT_TRUE(screen.IsEnded());
    seen.dispenses = ReceivedTimes(from, "AA A2");
    seen.resets = ReceivedTimes(from, "AA FF");
    return seen;
  };
  const struct {
    const char* name;
    std::function<DispenseSeen(DispenseFate)> run;
    bool statusLine;
    const char* refusedTold;
  } screens[] = {{"test screen", TestScreen, true, "Liquid syringe abnormal! / Liquid syringe abnormal!"},
                 {"calibration", Calibration, false, "Liquid syringe abnormal!"}};
  const struct {
    const char* name;
    DispenseFate fate;
    float bookedMl;
  } fates[] = {{"withheld", DispenseFate::Withheld, 0.7f},
               {"late", DispenseFate::Late, 0.7f},
               {"refused", DispenseFate::Refused, 0.0f}};
  for (const auto& sc : screens) {
    for (const auto& c : fates) {
      SCOPED_TRACE(std::string(sc.name) + ", " + c.name);
      const DispenseSeen seen = sc.run(c.fate);
      EXPECT_TRUE(seen.ended);
      if (c.fate != DispenseFate::Refused) {  // a refusal comes at once
        EXPECT_TRUE(seen.busy);
        EXPECT_TRUE(seen.waitingAtGiveUp);
        EXPECT_EQ(seen.told, "The analyzer did not answer the diluent dispense!");
        if (sc.statusLine) { EXPECT_EQ(seen.restoringStatus, "Restoring..."); }
        EXPECT_FALSE(seen.leaveWhileRestoring);
        EXPECT_FALSE(seen.modeWhileRestoring);
        EXPECT_EQ(seen.resets, 1u);
      } else {
        EXPECT_EQ(seen.told, sc.refusedTold);
        EXPECT_EQ(seen.resets, 0u);
      }
      if (sc.statusLine) {
        EXPECT_EQ(seen.status, "Ready");
        // The notice is taken back once the board answers; the refusal's fault stays said.
        EXPECT_EQ(seen.lineAfter, c.fate == DispenseFate::Refused ? "Liquid syringe abnormal!" : "");
      }
      EXPECT_TRUE(seen.leaveAfter);
      EXPECT_NEAR(seen.bookedMl, c.bookedMl, 0.001f);
      EXPECT_EQ(seen.dispenses, 1u);
      EXPECT_TRUE(seen.counted);
    }
  }
}

// A sample-mode reply (AA 90 FF, sent before and answered late) lands while the board dispenses:
// the screen stays on "Adding diluent...", a key press then starts no count, and the dispense's
// own acknowledgement, when it comes, books the diluent and makes the screen ready.
TEST_F(CycleWaits, LateSampleModeReplyDuringTheDispenseChangesNothing) {
  DispenseFromTheInstructionScreen();
  CSampleTest screen(nullptr);
  std::string status;
  bool readyAfterReply = true, readyAtEnd = false;
  float before = 0.0f, after = 0.0f;
  size_t from = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            ToPrediluted(s);
                            sim.SetAckDelay(0xA2, 9000);
                            from = sim.ReceivedCount();
                            before = DiluentLeft(s);
                            s.Press(IDC_DILUENT);
                            sim.SendRawNow(Frame(0xAA, 0x90, {0xFF}));
                            s.RunUntil([] { return false; }, 300);
                            readyAfterReply = screen.ready();
                            status = s.Text(IDC_STATUS);
                            sim.SendRawNow(Frame(0xCC, 0xFF));  // the key, pressed while it dispenses
                            s.RunUntil([] { return false; }, 300);
                            readyAtEnd = RunBoard(s, 12000, [&] { return screen.ready(); });
                            after = DiluentLeft(s);
                            Leave(s, screen);
                          }));
  EXPECT_FALSE(readyAfterReply);
  EXPECT_EQ(status, "Adding diluent...");
  EXPECT_FALSE(ReceivedSince(from, "AA 02")) << "a count started while the board dispensed";
  EXPECT_TRUE(readyAtEnd);
  EXPECT_NEAR(before - after, 0.7f, 0.001f);
  EXPECT_TRUE(screen.IsEnded());
}

// A stopping fault (DD 63) during the second count while the board's AA 00 acknowledgement is
// still on its way, and the board does not answer the reset: the acknowledgement changes
// nothing, the reset is sent again within its deadline (never replaced by a run-header request),
// and its answer then leaves the screen as the fault stop asks. The sample is named.
TEST_F(CycleWaits, StoppingFaultWithAnAcknowledgementInFlightKeepsTheResetsWait) {
  CSampleTest screen(nullptr);
  std::string box, line;
  bool left = false;
  size_t from = 0, afterFault = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.SetAckDelay(0x00, 10000);
                            from = sim.ReceivedCount();
                            sim.PressCountKey();
                            ASSERT_TRUE(RunBoard(s, 5000, [&] { return ReceivedSince(from, "AA 00"); }, 100));
                            sim.WithholdNext(0xFF);
                            sim.SendRawNow(Frame(0xDD, 0x63));
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            box = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            afterFault = sim.ReceivedCount();
                            line = s.Text(IDC_MESSAGE);
                            left = RunBoard(s, 20000, [&] { return screen.IsEnded(); });
                          }));
  EXPECT_EQ(box, "Pressure syringe abnormal!");
  EXPECT_EQ(line, "Sample 1 was not counted");
  EXPECT_TRUE(left);
  EXPECT_EQ(ReceivedTimes(from, "AA FF"), 2u);
  EXPECT_FALSE(ReceivedSince(afterFault, "BB 04"));
  EXPECT_EQ(ReceivedTimes(from, "AA 00"), 1u);
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Sample 1 was not counted'"), "1");
  EXPECT_TRUE(screen.IsEnded());
}

// A board that answers the temperature at once while it works: an operation acknowledged within
// its allowance (a start or a second count after 60 s, an end of test after 40 s) is waited for:
// the board is asked for its last frame once the operation is overdue (5A 01: what it brings
// while the board works proves nothing), no data is asked for before the
// acknowledgement (one run header request per count), the sample is stored and nothing says that
// the analyzer does not answer.
TEST_F(CycleWaits, BoardAnsweringStatusAtOnceKeepsASlowOperationsSample) {
  const struct {
    const char* name;
    uint8_t command;
    int ackMs;
  } cases[] = {{"start", 0x01, 60000}, {"next count", 0x00, 60000}, {"end of test", 0x11, 40000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    CSampleTest screen(nullptr);
    bool counted = false, noticeSeen = false;
    size_t from = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              sim.SetStatusAtOnce(true);
                              sim.SetAckDelay(c.command, c.ackMs);
                              from = sim.ReceivedCount();
                              sim.PressCountKey();
                              counted = RunBoard(s, CountCycle::kCountTimeoutMs, [&] {
                                const ui::Window* line = screen.GetDlgItem(IDC_MESSAGE);
                                const std::string text = line ? line->GetWindowText() : std::string();
                                noticeSeen = noticeSeen || text == "The analyzer does not answer!";
                                return CountDone(screen, 1);
                              });
                              sim.SetAckDelay(c.command, -1);
                              sim.SetStatusAtOnce(false);
                              Leave(s, screen);
                            }));
    EXPECT_TRUE(counted);
    EXPECT_FALSE(noticeSeen);
    // Asked after the slow operation went out, before its acknowledgement let the count go on.
    const std::vector<std::string> sent = Received();
    const char* const operation = c.command == 0x01 ? "AA 01" : c.command == 0x00 ? "AA 00" : "AA 11";
    size_t at = from;
    while (at < sent.size() && sent[at] != operation) ++at;
    EXPECT_TRUE(at + 1 < sent.size() && sent[at + 1] == "5A 01");
    EXPECT_EQ(ReceivedTimes(from, "5A 01"), 1u);
    EXPECT_EQ(ReceivedTimes(from, "BB 04"), 2u);
    EXPECT_EQ(ReceivedTimes(from, "AA 01"), 1u);
    EXPECT_EQ(ReceivedTimes(from, "AA 00"), 1u);
    EXPECT_EQ(ReceivedTimes(from, "AA 11"), 1u);
    EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1' and WBC is not null"), "1");
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Test time out'"), "0");
    EXPECT_TRUE(screen.IsEnded());
  }
}

// The acknowledgement of the second count or of the end of test is lost on the line and the
// analyzer's key is pressed after it, so the board's last frame is the key report: asking for it
// again would bring the key report, and the temperature's answer cannot tell a board that has
// done the operation from one that works on it still (as one answering the temperature at once
// does). So nothing is taken for done: the second count is named lost at the count's 120 s; after
// the end-of-test command the stored result ends as finished at the end of test's 60 s, the board
// reset. Each operation goes out once, and no data is asked for after it.
TEST_F(CycleWaits, LostAcknowledgementBehindAKeyReportIsGivenUpNotGuessed) {
  const struct {
    const char* name;
    uint8_t command;
    const char* frame;
    uint8_t before;  // the operation before it, held 2 s so the test sees it go out
    const char* beforeFrame;
    bool stored;
  } cases[] = {{"next count", 0x00, "AA 00", 0x01, "AA 01", false},
               {"end of test", 0x11, "AA 11", 0x00, "AA 00", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    Sql("delete from SysLog");
    CSampleTest screen(nullptr);
    bool ended = false;
    int64_t keyToEndMs = -1;
    size_t from = 0, afterOperation = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              sim.SetAckDelay(c.before, 2000);
                              sim.SetAckDelay(c.command, 3000);
                              from = sim.ReceivedCount();
                              const int64_t keyAt = sys::Clock::TickMs();
                              sim.PressCountKey();
                              ASSERT_TRUE(RunBoard(s, 5000, [&] { return ReceivedSince(from, c.beforeFrame); }, 100));
                              sim.DropNext(boardsim::Target::Ack);  // the next acknowledgement
                              ASSERT_TRUE(RunBoard(s, 5000, [&] { return ReceivedSince(from, c.frame); }, 100));
                              afterOperation = sim.ReceivedCount();
                              s.Advance(5000);  // the acknowledgement went out (and was lost)
                              sim.PressCountKey();
                              ended = RunBoard(s, CountCycle::kCountTimeoutMs + 40000, [&] {
                                return screen.cycle().state() == CycleState::Idle && screen.ready();
                              });
                              keyToEndMs = sys::Clock::TickMs() - keyAt;
                              sim.SetAckDelay(c.before, -1);
                              sim.SetAckDelay(c.command, -1);
                              Leave(s, screen);
                            }));
    EXPECT_TRUE(ended);
    if (c.stored) {
      EXPECT_LE(keyToEndMs, 5000 + kEndOfTestLongestMs + 4 * CountCycle::kRequestRetryMs);
      EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1' and WBC is not null"), "1");
      EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Test time out'"), "0");
      EXPECT_EQ(ReceivedTimes(afterOperation, "AA FF"), 1u);
    } else {
      EXPECT_LE(keyToEndMs, CountCycle::kCountTimeoutMs + 4 * CountCycle::kRequestRetryMs);
      EXPECT_EQ(Scalar("select count(*) from Person where WBC is not null"), "0");
      EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Sample 1 was not counted'"), "1");
    }
    EXPECT_EQ(ReceivedTimes(from, c.frame), 1u);
    EXPECT_EQ(ReceivedTimes(from, "AA 01"), 1u);
    EXPECT_FALSE(ReceivedSince(afterOperation, "BB 04"));
    EXPECT_TRUE(screen.IsEnded());
  }
}

}  // namespace

namespace {

// The board is silent when the screen opens, so it never says that it entered sample mode, and
// the screen says that the analyzer did not answer the sample mode. When the board speaks again
// (the operator presses its key, or it reports its temperature) the screen resets it (the change
// was given up) and asks for sample mode again, without being left and opened again: the notice
// goes, "Ready", and the next key press counts the sample. The frame that showed the board back
// starts no count itself: a key press is told to be pressed again.
TEST_F(CycleWaits, ASilentBoardThatAnswersAgainIsAskedForSampleModeAgain) {
  const struct {
    const char* name;
    bool key;
    const char* lineBack;
  } cases[] = {{"key report", true, "The analyzer answers again: press the key again at \"Ready\"!"},
               {"temperature report", false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    sim.SetSilent(true);
    CSampleTest screen(nullptr);
    std::string lineSilent, lineBack, statusBack;
    bool readySilent = true, back = false, counted = false;
    const size_t atOpen = sim.ReceivedCount();
    size_t afterSilence = 0, afterBack = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(RunBoard(s, 3000, [&] { return ReceivedSince(atOpen, "AA 90"); }, 100));
                              s.Advance(RuleOf(CycleWait::SampleMode).deadlineMs + 1000);
                              s.RunUntil([] { return false; }, 100);
                              lineSilent = s.Text(IDC_MESSAGE);
                              readySilent = screen.ready() && screen.cycle().sampleMode();
                              sim.SetSilent(false);
                              afterSilence = sim.ReceivedCount();
                              if (c.key) sim.PressCountKey();
                              else sim.SendRaw(Frame(0xCC, 0x80, {0x01, 0x00}));  // 18.75 degrees
                              back = RunBoard(s, 5000, [&] { return screen.ready() && screen.cycle().sampleMode(); },
                                              100);
                              s.RunUntil([] { return false; }, 100);
                              afterBack = sim.ReceivedCount();
                              lineBack = s.Text(IDC_MESSAGE);
                              statusBack = s.Text(IDC_STATUS);
                              counted = CountOne(s, screen);
                              Leave(s, screen);
                            }));
    EXPECT_EQ(lineSilent, "The analyzer did not answer the sample mode!");
    EXPECT_FALSE(readySilent);
    EXPECT_TRUE(back);
    EXPECT_EQ(ReceivedTimes(afterSilence, "AA FF") - ReceivedTimes(afterBack, "AA FF"), 1u);
    EXPECT_EQ(ReceivedTimes(afterSilence, "AA 90") - ReceivedTimes(afterBack, "AA 90"), 1u);
    EXPECT_EQ(ReceivedTimes(afterSilence, "AA 01") - ReceivedTimes(afterBack, "AA 01"), 0u);
    EXPECT_EQ(lineBack, c.lineBack);
    EXPECT_EQ(statusBack, "Ready");
    EXPECT_TRUE(counted);
    EXPECT_EQ(Scalar("select count(*) from Person where WBC is not null"), "1");
    EXPECT_TRUE(screen.IsEnded());
  }
}

// A count lost at its time-out (its start never acknowledged) or ended by a fault code (DD 01 02
// during the count) resets the board: while the reset is awaited Exit, Service and Mode are off
// and the status line says "Restoring...", not "Ready"; at the reset's answer "Ready", and they
// work again.
TEST_F(CycleWaits, TheResetAfterALostCountSaysRestoringUntilItIsAnswered) {
  const struct {
    const char* name;
    bool fault;
  } cases[] = {{"time-out", false}, {"fault code", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSampleTest screen(nullptr);
    std::string during, after, box;
    bool buttonsDuring = true, buttonsAfter = false, back = false;
    size_t from = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              sim.SetAckDelay(0xFF, 3000);
                              if (c.fault) sim.SetAckDelay(0x01, 4000);
                              else sim.WithholdNext(0x01);
                              from = sim.ReceivedCount();
                              sim.PressCountKey();
                              ASSERT_TRUE(RunBoard(s, 3000, [&] { return ReceivedSince(from, "AA 01"); }, 100));
                              if (c.fault) {
                                sim.SendRawNow(Frame(0xDD, 0x01, {0x02}));
                                ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                                box = s.MessageBoxText();
                                s.AnswerMessageBox(ui::IDOK);
                              }
                              ASSERT_TRUE(RunBoard(s, CountCycle::kCountTimeoutMs + 2000,
                                                   [&] { return ReceivedSince(from, "AA FF"); }, 500));
                              s.RunUntil([] { return false; }, 100);
                              during = s.Text(IDC_STATUS);
                              buttonsDuring = s.Enabled(IDC_EXIT) || s.Enabled(IDC_SERVICE) || s.Enabled(IDC_MODE);
                              back = RunBoard(s, 15000, [&] {
                                return screen.cycle().state() == CycleState::Idle && !screen.cycle().resetAwaited();
                              }, 100);
                              s.RunUntil([] { return false; }, 100);
                              after = s.Text(IDC_STATUS);
                              buttonsAfter = s.Enabled(IDC_EXIT) && s.Enabled(IDC_SERVICE) && s.Enabled(IDC_MODE);
                              sim.SetAckDelay(0xFF, -1);
                              sim.SetAckDelay(0x01, -1);
                              Leave(s, screen);
                            }));
    if (c.fault) { EXPECT_EQ(box, "Liquid syringe abnormal!"); }
    EXPECT_EQ(during, "Restoring...");
    EXPECT_FALSE(buttonsDuring);
    EXPECT_TRUE(back);
    EXPECT_EQ(after, "Ready");
    EXPECT_TRUE(buttonsAfter);
    EXPECT_EQ(ReceivedTimes(from, "AA FF"), 1u);
    EXPECT_TRUE(screen.IsEnded());
  }
}

// A count lost to a fault, and the reset after it answered only 20 s later: after its 7-s deadline
// (it is sent again meanwhile, and the board answers each in turn) but within the reset's own
// allowance. The operator presses the analyzer's key while the reset is out: the press is refused
// and the operator told so, and nothing of it is kept: no count starts when the reset is answered.
// Pressed again at "Ready", the sample is counted.
TEST_F(CycleWaits, AKeyPressedDuringASlowResetIsRefusedAndStartsNothing) {
  CSampleTest screen(nullptr);
  const std::string notReady = "Not ready: the key press was not taken, press it again at \"Ready\"!";
  std::string box, statusAtPress, lineAtPress, statusAfter;
  bool reset = false, told = false, back = false, counted = false;
  size_t from = 0, atPress = 0, startsBeforeReady = 1;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.SetAckDelay(0x01, 4000);
                            sim.SetAckDelay(0xFF, 20000);
                            from = sim.ReceivedCount();
                            sim.PressCountKey();
                            ASSERT_TRUE(RunBoard(s, 3000, [&] { return ReceivedSince(from, "AA 01"); }, 100));
                            sim.SendRawNow(Frame(0xDD, 0x01, {0x02}));
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            box = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            reset = RunBoard(s, 3000, [&] { return ReceivedSince(from, "AA FF"); }, 100);
                            RunBoard(s, 2000, [] { return false; }, 500);
                            statusAtPress = s.Text(IDC_STATUS);
                            // The key report goes on the line at once, ahead of the reset's answer.
                            atPress = sim.ReceivedCount();
                            sim.SendRawNow(Frame(0xCC, 0xFF));
                            told = RunBoard(s, 1000, [&] {
                              return s.Text(IDC_MESSAGE).find(notReady) != std::string::npos;
                            }, 100);
                            lineAtPress = s.Text(IDC_MESSAGE);
                            back = RunBoard(s, 30000, [&] {
                              return screen.ready() && !screen.cycle().resetAwaited();
                            }, 500);
                            // The answers to the resets sent again come in turn, and change nothing.
                            RunBoard(s, 30000, [] { return false; }, 2000);
                            statusAfter = s.Text(IDC_STATUS);
                            startsBeforeReady = ReceivedTimes(atPress, "AA 01");
                            sim.SetAckDelay(0xFF, -1);
                            sim.SetAckDelay(0x01, -1);
                            counted = CountOne(s, screen);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(box, "Liquid syringe abnormal!");
  EXPECT_TRUE(reset);
  EXPECT_EQ(statusAtPress, "Restoring...");
  EXPECT_TRUE(told) << lineAtPress;
  EXPECT_TRUE(back);
  EXPECT_EQ(startsBeforeReady, 0u);
  EXPECT_EQ(statusAfter, "Ready");
  EXPECT_TRUE(counted);
  EXPECT_EQ(Scalar("select count(*) from Person where WBC is not null"), "1");
  EXPECT_TRUE(screen.IsEnded());
}

// The board faults instead of acknowledging the start (DD 61, the carriage, right after AA 01)
// and is silent from then on; it takes a real analyzer's time over a count, so the start's own
// deadline is far off. The fault is told at once, whatever is awaited: its box comes while the
// start is still awaited, not at the start's deadline, also when the board had the start's
// acknowledgement already on its way (it goes out in the count's time, behind the fault). The
// stopped board is reset before the box is shown and the sample named as not counted, so a box the
// operator reads only after the count's own time tells no time-out the board never had; the reset
// going unanswered, the screen can be left.
TEST_F(CycleWaits, AStoppingFaultInsteadOfTheStartsAcknowledgementIsToldAtOnce) {
  const struct {
    const char* name;
    bool withheld;
    int64_t readAfterMs;  // how long the fault's box stands before the operator answers it
  } cases[] = {{"acknowledgement on its way", false, 0},
               {"start never acknowledged", true, 0},
               {"box read after the count's time", true, CountCycle::kCountTimeoutMs + 10000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from SysLog");
    sim.SetSilent(false);
    sim.SetRealTiming();
    CSampleTest screen(nullptr);
    std::string box, statusAtBox;
    bool boxSeen = false, givenUp = false;
    int64_t faultToBoxMs = -1;
    size_t from = 0, resetsAtBox = 9;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              if (c.withheld) sim.WithholdNext(0x01);
                              from = sim.ReceivedCount();
                              sim.PressCountKey();
                              ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(from, "AA 01"); }, 60000));
                              const int64_t faultAt = sys::Clock::TickMs();
                              sim.SendRawNow(Frame(0xDD, 0x61));
                              sim.SetSilent(true);
                              // The box comes with no time passing on the screen's clock. What the
                              // board has read when it shows is the port's writer thread's affair;
                              // the screen's promise is that it sent the reset first: with the clock
                              // still nothing is sent again, and the reset reaches the board while
                              // the box stands.
                              boxSeen = s.RunUntil([&] { return s.MessageBox() != nullptr; }, 60000);
                              faultToBoxMs = sys::Clock::TickMs() - faultAt;
                              s.RunUntil([&] { return ReceivedSince(from, "AA FF"); }, 60000);
                              resetsAtBox = ReceivedTimes(from, "AA FF");
                              statusAtBox = s.Text(IDC_STATUS);
                              RunBoard(s, c.readAfterMs, [] { return false; }, 1000);
                              if (boxSeen) {
                                box = s.MessageBoxText();
                                s.AnswerMessageBox(ui::IDOK);
                              }
                              givenUp = RunBoard(s, 60000, [&] {
                                return ReceivedSince(from, "AA FF") && !screen.cycle().resetAwaited();
                              }, 1000);
                              sim.SetSilent(false);
                              Leave(s, screen);
                            }));
    // The board jammed on the start takes the next screen's commands again (what it sends on the
    // line meanwhile is dropped when that screen opens its port, so it is on the line first).
    if (c.withheld) {
      sim.SendRaw(Frame(0xAA, 0x01, {0xFF}));
      EXPECT_TRUE(sim.WaitSent(60000));
    }
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(faultToBoxMs, 0);
    EXPECT_EQ(box, "Carriage detection error!");
    EXPECT_EQ(statusAtBox, "Restoring...");
    EXPECT_EQ(resetsAtBox, 1u);  // the stopped board is reset before its box is shown
    EXPECT_TRUE(givenUp);
    EXPECT_EQ(ReceivedTimes(from, "AA 01"), 1u);
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Sample 1 was not counted'"), "1");
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Test time out'"), "0");
    EXPECT_TRUE(screen.IsEnded());
  }
}

// A stopping fault (DD 61, the carriage) while the board works on an operation of the count: the
// second count (AA 00), the end of test (AA 11), or the reset after a count lost at its time-out
// (AA FF, which this board answers only 20 s later). The board takes a real analyzer's time and
// answers in turn, so what it owed before the fault (the operation's acknowledgement, the first
// reset's answer) comes after the fault, while the fault's box stands; the operator reads the box
// only after every deadline of the screen's has passed. The box comes at once; the board is reset
// before it is shown ("Restoring...", never "Testing..."); the late acknowledgement starts nothing
// (no data asked for, no operation sent again); the board's answers are read while the box stands,
// so its reset is never given up as unanswered; and the screen leaves once the box is answered. A
// sample whose count was lost is named once; one whose end of test was awaited is stored.
TEST_F(CycleWaits, AStoppingFaultDuringEachAwaitedOperationIsToldAtOnce) {
  const struct {
    const char* name;
    const char* awaited;   // the frame the board works on when the fault comes
    const char* stored;    // sample 1's rows with values
    const char* lost;      // "Sample 1 was not counted" rows
    const char* timedOut;  // "Test time out" rows
  } cases[] = {{"second count", "AA 00", "0", "1", "0"},
               {"end of test", "AA 11", "1", "0", "0"},
               {"reset after a time-out", "AA FF", "0", "1", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from SysLog");
    Sql("delete from Person");
    const bool afterTimeout = std::string(c.awaited) == "AA FF";
    sim.SetRealTiming();
    if (afterTimeout) {
      sim.WithholdNext(0x01);
      sim.SetAckDelay(0xFF, 20000);
    }
    CSampleTest screen(nullptr);
    std::string box, statusAtBox, lineAtRead;
    bool boxSeen = false, ended = false;
    int64_t faultToBoxMs = -1;
    size_t from = 0, atFault = 0, resetsAtBox = 9;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              from = sim.ReceivedCount();
                              sim.PressCountKey();
                              ASSERT_TRUE(RunBoard(s, CountCycle::kCountTimeoutMs + 30000,
                                                   [&] { return ReceivedSince(from, c.awaited); }, 500));
                              atFault = sim.ReceivedCount();
                              const int64_t faultAt = sys::Clock::TickMs();
                              sim.SendRawNow(Frame(0xDD, 0x61));
                              // As above: the box with no time passing, the reset on the line
                              // while it stands.
                              boxSeen = s.RunUntil([&] { return s.MessageBox() != nullptr; }, 60000);
                              faultToBoxMs = sys::Clock::TickMs() - faultAt;
                              s.RunUntil([&] { return ReceivedSince(atFault, "AA FF"); }, 60000);
                              resetsAtBox = ReceivedTimes(atFault, "AA FF");
                              statusAtBox = s.Text(IDC_STATUS);
                              RunBoard(s, 60000, [] { return false; }, 1000);
                              lineAtRead = s.Text(IDC_MESSAGE);
                              if (s.MessageBox() != nullptr) {
                                box = s.MessageBoxText();
                                s.AnswerMessageBox(ui::IDOK);
                              }
                              ended = RunBoard(s, 10000, [&] { return screen.IsEnded(); }, 500);
                              if (!ended) Leave(s, screen);
                            },
                            120000));
    sim.SetAckDelay(0xFF, -1);
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(faultToBoxMs, 0);
    EXPECT_EQ(box, "Carriage detection error!");
    EXPECT_EQ(statusAtBox, "Restoring...");
    EXPECT_EQ(resetsAtBox, 1u);  // the stopped board is reset before its box is shown
    EXPECT_EQ(lineAtRead.find("does not answer"), std::string::npos) << lineAtRead;
    EXPECT_TRUE(ended);
    EXPECT_EQ(ReceivedTimes(from, "AA 01"), 1u);
    if (!afterTimeout) EXPECT_EQ(ReceivedTimes(from, c.awaited), 1u);
    for (const char* next : {"BB 04", "AA 00", "AA 11", "AA 01"}) EXPECT_FALSE(ReceivedSince(atFault, next)) << next;
    EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1' and WBC is not null"), c.stored);
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Sample 1 was not counted'"), c.lost);
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Test time out'"), c.timedOut);
  }
}

// A stopping fault during the count's start; the board never answers the reset that follows, but
// reports its temperature unasked (an idle board's report, which ends the reset's wait after a count
// that was stopped). The board is known idle again: once the fault's box is answered the screen
// closes as at the reset's answer, rather than standing at "Restoring..." with Exit off and the key
// ignored for good.
TEST_F(CycleWaits, AnIdleBoardsReportAfterAFaultStopLetsTheScreenClose) {
  CSampleTest screen(nullptr);
  std::string box;
  bool left = false;
  size_t from = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.SetAckDelay(0x01, 25000);
                            sim.WithholdNext(0xFF);
                            from = sim.ReceivedCount();
                            sim.PressCountKey();
                            ASSERT_TRUE(RunBoard(s, 3000, [&] { return ReceivedSince(from, "AA 01"); }, 100));
                            sim.SendRawNow(Frame(0xDD, 0x61));
                            ASSERT_TRUE(RunBoard(s, 3000, [&] { return s.MessageBox() != nullptr; }, 100));
                            box = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            sim.SendRawNow(Frame(0xCC, 0x80, {0x01, 0x55}));  // 24.98 degrees
                            left = RunBoard(s, 5000, [&] { return screen.IsEnded(); }, 500);
                            if (!left) Leave(s, screen);
                          }));
  sim.SetAckDelay(0x01, -1);
  EXPECT_EQ(box, "Carriage detection error!");
  EXPECT_TRUE(left);
  EXPECT_EQ(ReceivedTimes(from, "AA 01"), 1u);
  EXPECT_TRUE(ReceivedSince(from, "AA 91"));  // sample mode left as the screen closes
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Sample 1 was not counted'"), "1");
}

// The start's acknowledgement is lost on the line (the board counted at a real analyzer's 25 s
// and said so, and nothing after it). At the start's first deadline (30 s and the count time) the
// board is asked for its last frame, which is that acknowledgement: the sample goes on and is
// stored, within 30 s of the loss, without the temperature asked in between (whose answer would
// have become the board's last frame and hidden the acknowledgement for good).
TEST_F(CycleWaits, ALostStartAcknowledgementIsRecoveredAndTheSampleStored) {
  Sql("delete from Person");
  Sql("delete from SysLog");
  CSampleTest screen(nullptr);
  bool recovered = false, counted = false;
  int64_t lossToDataMs = -1;
  size_t from = 0, temperatureAsked = 1;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.SetAckDelay(0x01, 25000);
                            sim.DropNext(boardsim::Target::Ack);  // the start's acknowledgement
                            from = sim.ReceivedCount();
                            sim.PressCountKey();
                            ASSERT_TRUE(RunBoard(s, 3000, [&] { return ReceivedSince(from, "AA 01"); }, 100));
                            const int64_t lostAt = sys::Clock::TickMs() + 25000;
                            // The temperature is counted from the start on: while the press was
                            // still on its way the clock moved on over an idle screen, which may ask.
                            const std::vector<std::string> sent = Received();
                            size_t started = from;
                            while (started < sent.size() && sent[started] != "AA 01") ++started;
                            recovered = RunBoard(s, 80000, [&] { return ReceivedSince(from, "BB 04"); }, 500);
                            lossToDataMs = sys::Clock::TickMs() - lostAt;
                            // ... up to the recovery (the run header asked for), in the line's
                            // order: from there the sample goes on with the clock still (this board
                            // answers the rest of it at once), and its end asks the board's
                            // readiness, which a script held up on a loaded machine would count too.
                            const std::vector<std::string> line = Received();
                            size_t recoveredAt = started;
                            while (recoveredAt < line.size() && line[recoveredAt] != "BB 04") ++recoveredAt;
                            temperatureAsked = static_cast<size_t>(
                                std::count(line.begin() + static_cast<std::ptrdiff_t>(started),
                                           line.begin() + static_cast<std::ptrdiff_t>(recoveredAt), "CC 80"));
                            counted = RunBoard(s, 90000, [&] { return screen.hasResult() == 1 && screen.ready(); });
                            sim.SetAckDelay(0x01, -1);
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(recovered);
  EXPECT_LE(lossToDataMs, 30000);
  EXPECT_EQ(temperatureAsked, 0u);
  EXPECT_TRUE(ReceivedSince(from, "5A 01"));
  EXPECT_TRUE(counted);
  EXPECT_EQ(ReceivedTimes(from, "AA 01"), 1u);
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1' and WBC is not null"), "1");
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Test time out'"), "0");
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace
