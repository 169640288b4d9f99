// The test screen with the board simulator on the program clock, taking its time as an analyzer
// does: a count whose acknowledgements come long after every deadline but the count's own, a
// sample-mode reply that lands in the middle of a count, and a fault stop whose reset the board
// never answers.
#include <functional>
#include <string>
#include <vector>

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"
#include "analyzer/frame_collector.h"
#include "controls/message_box_dlg.h"
#include "measurement/count_cycle.h"
#include "measurement/screen/sample_test_screen.h"
#include "platform/ui/message_box.h"
#include "counted_sample.h"

using namespace measurement;

namespace {

class SlowBoard : public CountedSampleTest {
 protected:
  void SetUp() override {
    CountedSampleTest::SetUp();
    sim.UseProgramClock();
  }
  static std::string Label(CSampleTest& screen, int id) {
    ui::Window* w = screen.GetDlgItem(id);
    return w ? w->GetWindowText() : std::string();
  }
  static bool CountDone(CSampleTest& screen, int results) {
    return screen.hasResult() == results && screen.cycle().state() == CycleState::Idle && screen.ready();
  }
};

// A real analyzer's timing: the start is acknowledged 25 s after it was sent, the second count
// 18 s and the end of test 14 s after theirs, all beyond the 7 s a data request may take. One key
// press: one start, one second count, one end of test, one stored row, and the message line never
// says that the analyzer does not answer.
TEST_F(SlowBoard, RealTimingCountsOnceAndStoresOneRowWithoutANotice) {
  CSampleTest screen(nullptr);
  bool counted = false, noticeSeen = false;
  std::string status;
  size_t before = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.SetRealTiming();
                            before = sim.ReceivedCount();
                            sim.PressCountKey();
                            counted = RunBoard(s, CountCycle::kCountTimeoutMs, [&] {
                              noticeSeen = noticeSeen || Label(screen, IDC_MESSAGE) == "The analyzer does not answer!";
                              return CountDone(screen, 1);
                            });
                            status = s.Text(IDC_STATUS);
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(counted);
  EXPECT_FALSE(noticeSeen);
  EXPECT_EQ(status, "Ready");
  EXPECT_EQ(ReceivedTimes(before, "AA 01"), 1u);
  EXPECT_EQ(ReceivedTimes(before, "AA 00"), 1u);
  EXPECT_EQ(ReceivedTimes(before, "AA 11"), 1u);
  // A board at work within a real analyzer's time is asked nothing about its operations.
  EXPECT_EQ(ReceivedTimes(before, "5A 01"), 0u);
  EXPECT_EQ(ReceivedTimes(before, "CC 80"), 1u);  // its readiness after the test
  EXPECT_EQ(Scalar("select count(*) from Person"), "1");
  EXPECT_EQ(Scalar("select SampleNo from Person"), "1");
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Test time out'"), "0");
  EXPECT_TRUE(screen.IsEnded());
}

// An AA 90 sent by the wake-up reply, the end of a stand-by, the end of a rinse or the return
// from Service is still unanswered when the count key starts a count; its reply lands while the
// board works on the start, while the run header is awaited, or during the second count. Once
// the screen has read it the status says "Testing..." (after a stand-by whose wake-up was given
// up, the reply ends "Restoring...": the board is done rinsing), Exit and Service stay off until
// the count has ended, and the sample is counted and stored.
enum class Source { WakeReply, StandByEnd, RinseEnd, ServiceReturn };
enum class Landing { Start, Header, SecondCount };
struct SourceCase {
  const char* name;
  Source source;
} const kSources[] = {{"WakeUpReply", Source::WakeReply},
                      {"EndOfStandBy", Source::StandByEnd},
                      {"EndOfRinse", Source::RinseEnd},
                      {"ReturnFromService", Source::ServiceReturn}};
struct LandingCase {
  const char* name;
  Landing landing;
} const kLandings[] = {{"Start", Landing::Start}, {"RunHeader", Landing::Header}, {"SecondCount", Landing::SecondCount}};

class LateSampleModeReply : public SlowBoard, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// The test screen, counting the sample-mode replies (AA 90 FF) it has handled: a reply the board
// put on the line has been read by the screen once the count has grown past its value before.
class RepliesWatched : public CSampleTest {
 public:
  using CSampleTest::CSampleTest;
  void OnBoardReport(const analyzer::CollectedFrame& f) override {
    CSampleTest::OnBoardReport(f);
    if (f.kind == analyzer::FrameKind::Command && f.cls() == analyzer::FrameClassCommand &&
        f.command() == analyzer::cmd::EnterSampleMode && f.status() == analyzer::kReplyDone)
      ++sampleModeReplies;
  }
  int sampleModeReplies = 0;  // the screen's thread only
};

TEST_P(LateSampleModeReply, LeavesTheCountAlone) {
  {
    {
      const SourceCase& src = kSources[std::get<0>(GetParam())];
      const LandingCase& at = kLandings[std::get<1>(GetParam())];
      Sql(src.source == Source::RinseEnd ? "update SysSetting set AutoCleanTime=1" : "update SysSetting set AutoCleanTime=0");
      if (src.source == Source::WakeReply || src.source == Source::StandByEnd) Sql("update SysSetting set DormancyTime=1");
      RepliesWatched screen(nullptr);
      screen.SetServiceRunner([] { return 0; });
      std::string status;
      bool reached = false, landed = false, read = false, exitDuring = true, serviceDuring = true, readyDuring = true,
           counted = false, exitAfter = false;
      int results = 1;
      CycleState stateAfter = CycleState::Idle;
      ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                              [&](ui::TestDriver& s) {
                                ASSERT_TRUE(WaitReady(s, screen));
                                s.Advance(3100);
                                // The next AA 90 is answered "not done": its real reply is held back.
                                const size_t from = sim.ReceivedCount();
                                switch (src.source) {
                                  case Source::WakeReply:
                                    sim.AnswerNext(0x90, 0x00);
                                    s.Advance(62000);
                                    ASSERT_TRUE(s.RunUntil([&] { return screen.standBy(); }, 3000));
                                    sim.PressCountKey();  // touches the stand-by screen
                                    break;
                                  case Source::StandByEnd:
                                    sim.AnswerNext(0x54, 0x00);  // the wake-up rinse never says it is done
                                    sim.AnswerNext(0x90, 0x00);
                                    s.Advance(62000);
                                    ASSERT_TRUE(s.RunUntil([&] { return screen.standBy(); }, 3000));
                                    sim.PressCountKey();
                                    ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(from, "AA 54"); }, 3000));
                                    s.Advance(40000);
                                    break;
                                  case Source::RinseEnd:
                                    sim.AnswerNext(0x90, 0x00);  // the first AA 90 is the rinse's
                                    sim.PressCountKey();
                                    ASSERT_TRUE(RunBoard(s, 30000, [&] { return s.MessageBox() != nullptr; }));
                                    s.AnswerMessageBox(ui::IDOK);  // the rinse question
                                    ASSERT_TRUE(RunBoard(s, 30000, [&] { return s.MessageBox() != nullptr; }));
                                    s.AnswerMessageBox(ui::IDOK);  // "Rinsing finished ..."
                                    results = 2;
                                    break;
                                  case Source::ServiceReturn:
                                    sim.AnswerNext(0x90, 0x00);
                                    s.Press(IDC_SERVICE);
                                    break;
                                }
                                ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(from, "AA 90") && !screen.standBy(); }, 3000));
                                ASSERT_TRUE(RunBoard(s, 2000, [&] { return screen.ready(); }));
                                sim.SetAckDelay(0x01, 5000);
                                sim.SetAckDelay(0x00, 5000);
                                if (at.landing == Landing::Header) sim.DropNext(boardsim::Target::RunHeader);
                                sim.PressCountKey();
                                reached = RunBoard(s, 30000, [&] {
                                  const CountCycle& c = screen.cycle();
                                  switch (at.landing) {
                                    case Landing::Start: return c.state() == CycleState::Starting;
                                    case Landing::Header: return c.state() == CycleState::Header;
                                    case Landing::SecondCount:
                                      return c.state() == CycleState::NextCount && c.countNumber() == 2;
                                  }
                                  return false;
                                });
                                int repliesBefore = 0;
                                s.RunUntil([&] {
                                  repliesBefore = screen.sampleModeReplies;
                                  return true;
                                });
                                // On the line at once, before the acknowledgement the board is working on.
                                const uint64_t sentBefore = sim.BytesSent();
                                const std::vector<uint8_t> late = Frame(0xAA, 0x90, {0xFF});
                                sim.SendRawNow(late);
                                landed = sim.WaitSent(5000) && sim.BytesSent() >= sentBefore + late.size();
                                // The screen is looked at once it has handled the reply, with the
                                // clock still, however long a loaded machine takes to hand it over.
                                read = s.RunUntil([&] { return screen.sampleModeReplies > repliesBefore; }, 60000);
                                s.RunUntil([&] {
                                  stateAfter = screen.cycle().state();
                                  return true;
                                });
                                status = s.Text(IDC_STATUS);
                                exitDuring = s.Enabled(IDC_EXIT);
                                serviceDuring = s.Enabled(IDC_SERVICE);
                                readyDuring = screen.ready();
                                counted = RunBoard(s, 60000, [&] { return CountDone(screen, results) || s.MessageBox(); });
                                if (s.MessageBox() != nullptr) {
                                  s.AnswerMessageBox(ui::IDCANCEL);  // the next rinse, declined
                                  counted = RunBoard(s, 5000, [&] { return CountDone(screen, results); });
                                }
                                exitAfter = s.Enabled(IDC_EXIT) && s.Enabled(IDC_SERVICE);
                                Leave(s, screen);
                              }));
      EXPECT_TRUE(reached);
      EXPECT_TRUE(landed) << "the late reply did not go out while the board worked";
      EXPECT_TRUE(read) << "the screen did not read the late reply";
      const CycleState landing[] = {CycleState::Starting, CycleState::Header, CycleState::NextCount};
      EXPECT_EQ(static_cast<int>(stateAfter), static_cast<int>(landing[std::get<1>(GetParam())]));
      EXPECT_EQ(status, "Testing...");
      EXPECT_FALSE(exitDuring);
      EXPECT_FALSE(serviceDuring);
      EXPECT_FALSE(readyDuring);
      EXPECT_TRUE(counted);
      EXPECT_TRUE(exitAfter);
      EXPECT_EQ(Scalar("select count(*) from Person"), std::to_string(results));
      EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Test time out'"), "0");
      EXPECT_TRUE(screen.IsEnded());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SourcesAndLandings, LateSampleModeReply,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::string(kSources[std::get<0>(info.param)].name) + "During" +
                                  kLandings[std::get<1>(info.param)].name;
                         });

// A carriage fault during a count, and the board then says nothing more: the reset of the fault
// stop is never answered. The count is over with the fault stop: the sample is named. Once the
// reset is given up the screen says that the analyzer does not answer and can be left; its status
// says "Not ready", for a press then only brings the board back (it is reset and the press
// refused); once the board answers again the count key counts.
class SilentResetAfterAFault : public SlowBoard, public ::testing::WithParamInterface<bool> {};

TEST_P(SilentResetAfterAFault, ScreenCanBeLeft) {
  {
    const struct {
      bool countAgain;
    } c{GetParam()};
    CSampleTest screen(nullptr);
    std::string box, line, status;
    bool givenUp = false, exitEnabled = false, counted = false, startedByFirstPress = false;
    std::string backLine;
    size_t before = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              sim.SetSilent(true);
                              before = sim.ReceivedCount();
                              sim.SendRaw(Frame(0xCC, 0xFF));  // the count key, then nothing more
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.ready(); }, 3000));
                              sim.SendRaw(Frame(0xDD, 0x61));
                              ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                              box = s.MessageBoxText();
                              s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
                              givenUp = RunBoard(s, 60000, [&] { return screen.ready(); });
                              line = s.Text(IDC_MESSAGE);
                              status = s.Text(IDC_STATUS);
                              exitEnabled = s.Enabled(IDC_EXIT) && s.Enabled(IDC_SERVICE);
                              if (c.countAgain) {
                                sim.SetSilent(false);
                                // The press that finds the board back is not taken (it resets the
                                // board and says so); a press at "Ready" counts.
                                const size_t atPress = sim.ReceivedCount();
                                sim.PressCountKey();
                                const std::string back = "The analyzer answers again: press the key again at \"Ready\"!";
                                if (RunBoard(s, 30000, [&] { return s.Text(IDC_MESSAGE).find(back) != std::string::npos; }))
                                  backLine = s.Text(IDC_MESSAGE);
                                // The reset that press sent is answered: the screen is ready again.
                                RunBoard(s, 30000, [&] { return screen.ready(); });
                                startedByFirstPress = ReceivedSince(atPress, "AA 01");
                                sim.PressCountKey();
                                counted = RunBoard(s, 30000, [&] { return CountDone(screen, 1); });
                              }
                              Leave(s, screen);
                            }));
    EXPECT_EQ(box, "Carriage detection error!");
    EXPECT_TRUE(givenUp);
    EXPECT_EQ(line, "No.:1 | The analyzer does not answer!");
    EXPECT_EQ(status, "Not ready");
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Sample 1 was not counted'"), "1");
    EXPECT_TRUE(exitEnabled);
    EXPECT_GE(ReceivedTimes(before, "AA FF"), 1u);
    EXPECT_EQ(counted, c.countAgain);
    if (c.countAgain) {
      EXPECT_FALSE(startedByFirstPress);
      EXPECT_NE(backLine.find("The analyzer answers again: press the key again at \"Ready\"!"), std::string::npos)
          << backLine;
    }
    EXPECT_EQ(Scalar("select count(*) from Person"), c.countAgain ? "1" : "0");
    EXPECT_TRUE(ReceivedSince(before, "AA 91"));  // Exit left sample mode
    EXPECT_TRUE(screen.IsEnded());
  }
}

// Exit at once, or a count once the board answers again and then Exit.
INSTANTIATE_TEST_SUITE_P(ThenExit, SilentResetAfterAFault, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "CountAgainThenExit" : "ExitAtOnce");
                         });

}  // namespace
