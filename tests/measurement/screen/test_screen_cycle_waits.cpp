// The count cycle's waits on the test screen against the board simulator on the program clock:
// each wait ends within its time whatever the board does with its reply (withheld, refused,
// lost on the line with a key report after it, late behind another reply), the board is never
// asked for an operation twice, and the operator can count again or leave afterwards.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/reagent.h"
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

// The dispense's acknowledgement withheld (the board jams), late (35 s, after the dispense's 30 s)
// or refused (DD A2 02): the screen never stays on "Adding diluent..." for good. Withheld or late,
// it is given up at its longest time (30 s): the diluent booked (the board may have dispensed it),
// the analyzer does not answer, and the board is reset before anything else: until it answers
// the reset the screen says "Restoring..." and Exit, Service and Mode wait (the board may still be
// dispensing); then "Ready", the notice taken back, and a late acknowledgement books nothing
// again. Refused, nothing was dispensed and nothing is booked. Either way AA A2 went out once, and
// the next key press counts the sample, without anyone resetting the board but the screen.
TEST_F(CycleWaits, DispenseWithheldLateOrRefusedEndsAndTheScreenCountsAgain) {
  enum class How { Withheld, Late, Refused };
  const struct {
    const char* name;
    How how;
    float bookedMl;
  } cases[] = {{"withheld", How::Withheld, 0.7f}, {"late", How::Late, 0.7f}, {"refused", How::Refused, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    DispenseFromTheInstructionScreen();
    CSampleTest screen(nullptr);
    std::string during, restoringStatus, restoringLine, status, line, box;
    bool ended = false, counted = false, readyBefore = true;
    bool exitRestoring = true, serviceRestoring = true, modeRestoring = true;
    bool exitAfter = false, serviceAfter = false, modeAfter = false;
    float before = 0.0f, after = 0.0f;
    size_t from = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              ToPrediluted(s);
                              if (c.how == How::Withheld) sim.WithholdNext(0xA2);
                              else if (c.how == How::Late) sim.SetAckDelay(0xA2, 35000);
                              else sim.RefuseNext(0xA2, 0x02);
                              sim.SetAckDelay(0xFF, 3000);  // the reset takes its time
                              from = sim.ReceivedCount();
                              before = DiluentLeft(s);
                              s.Press(IDC_DILUENT);
                              ASSERT_TRUE(ReceivedSince(from, "AA A2"));
                              during = s.Text(IDC_STATUS);
                              if (c.how == How::Refused) {
                                ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                                box = s.MessageBoxText();
                                s.AnswerMessageBox(ui::IDOK);
                              } else {
                                s.Advance(kDispenseLongestMs - 1000);
                                readyBefore = screen.ready();
                                ASSERT_TRUE(RunBoard(s, 2000, [&] { return ReceivedSince(from, "AA FF"); }, 100));
                                s.Advance(1000);
                                restoringStatus = s.Text(IDC_STATUS);
                                restoringLine = s.Text(IDC_MESSAGE);
                                exitRestoring = s.Enabled(IDC_EXIT);
                                serviceRestoring = s.Enabled(IDC_SERVICE);
                                modeRestoring = s.Enabled(IDC_MODE);
                              }
                              ended = RunBoard(s, 10000, [&] { return screen.ready(); }, 100);
                              s.RunUntil([] { return false; }, 100);
                              status = s.Text(IDC_STATUS);
                              line = s.Text(IDC_MESSAGE);
                              exitAfter = s.Enabled(IDC_EXIT);
                              serviceAfter = s.Enabled(IDC_SERVICE);
                              modeAfter = s.Enabled(IDC_MODE);
                              RunBoard(s, 6000, [] { return false; });  // a late acknowledgement, if any
                              after = DiluentLeft(s);
                              sim.SetAckDelay(0xFF, -1);
                              s.Press(IDC_MODE);  // whole blood
                              s.Advance(100);
                              counted = CountOne(s, screen);
                              Leave(s, screen);
                            }));
    EXPECT_TRUE(ended);
    if (c.how != How::Refused) {
      EXPECT_EQ(during, "Adding diluent...");
      EXPECT_FALSE(readyBefore);
      EXPECT_EQ(restoringStatus, "Restoring...");
      EXPECT_EQ(restoringLine, "The analyzer does not answer!");
      EXPECT_FALSE(exitRestoring);
      EXPECT_FALSE(serviceRestoring);
      EXPECT_FALSE(modeRestoring);
      EXPECT_EQ(ReceivedTimes(from, "AA FF"), 1u);
    } else {
      EXPECT_EQ(box, "Liquid syringe abnormal!");
      EXPECT_FALSE(ReceivedSince(from, "AA FF"));
    }
    EXPECT_EQ(status, "Ready");
    EXPECT_EQ(line, "");
    EXPECT_TRUE(exitAfter);
    EXPECT_TRUE(serviceAfter);
    EXPECT_TRUE(modeAfter);
    EXPECT_NEAR(before - after, c.bookedMl, 0.001f);
    EXPECT_EQ(ReceivedTimes(from, "AA A2"), 1u);
    EXPECT_TRUE(counted);
    EXPECT_TRUE(screen.IsEnded());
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
// the board is asked about it (its answer proves nothing), no data is asked for before the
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
    EXPECT_TRUE(ReceivedSince(from, "CC 80"));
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
