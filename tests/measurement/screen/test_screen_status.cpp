// The status line and the count key follow one rule of the screen's state: "Ready" shows only
// while a press of the analyzer's key would be taken, and a press the screen does not take is
// told on the message line in words of its own. Each row reaches one state through the board
// simulator (on the program clock) and the program's disk, and gives what the operator reads in
// the status line there and what a press of the key then does.
#include <memory>
#include <string>

#include "analyzer/frame.h"
#include "counted_sample.h"
#include "measurement/count_waits.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/sys/append_writer.h"
#include "platform/ui/message_box.h"
#include "tests/support/held_io.h"
#include "tests/support/stalled_file.h"
#include "tools/boardsim/board_model.h"

using namespace measurement;

namespace {

enum class Row {
  Ready,              // idle in sample mode: the press counts
  SampleModeGivenUp,  // the board never said it entered sample mode, then speaks again
  BoardSettling,      // the end of test answered, the board's readiness not yet
  DiskSilentInCount,  // a count's answer late while the program's disk does not answer
  SaveHeld,           // the result's save held by the disk, the board ready again
  ResetGivenUp,       // a fault stop's reset never answered, then the board speaks again
  SoakReminder,       // the soak reminder's box after a count
};

const char* RowName(Row r) {
  switch (r) {
    case Row::Ready: return "Ready";
    case Row::SampleModeGivenUp: return "SampleModeGivenUp";
    case Row::BoardSettling: return "BoardSettling";
    case Row::DiskSilentInCount: return "DiskSilentInCount";
    case Row::SaveHeld: return "SaveHeld";
    case Row::ResetGivenUp: return "ResetGivenUp";
    case Row::SoakReminder: return "SoakReminder";
  }
  return "Other";
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class ScreenStatus : public CountedSampleTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ScreenStatus, ReadyShowsOnlyWhereAPressIsTakenAndEveryRefusedPressIsTold) {
  const std::string notReady = "Not ready: the key press was not taken, press it again at \"Ready\"!";
  const std::string boardBack = "The analyzer answers again: press the key again at \"Ready\"!";
  // What the operator reads in the status line, and what a press then does: taken (a count
  // starts), or refused with these words on the message line (the sample number filled in).
  struct Expected {
    std::string status;
    bool taken;
    std::string words;
  };
  const Row row = GetParam();
  Expected want;
  switch (row) {
    case Row::Ready: want = {"Ready", true, ""}; break;
    case Row::SampleModeGivenUp: want = {"Not ready", false, boardBack}; break;
    case Row::BoardSettling: want = {"Finish testing", false, notReady}; break;
    case Row::DiskSilentInCount: want = {"Testing...", false, notReady}; break;
    case Row::SaveHeld: want = {"Finish testing", false, "saving"}; break;
    case Row::ResetGivenUp: want = {"Not ready", false, boardBack}; break;
    case Row::SoakReminder: want = {"Not ready", false, notReady}; break;
  }
  sim.UseProgramClock();
  if (row == Row::SampleModeGivenUp) sim.SetSilent(true);
  if (row == Row::SoakReminder)
    Sql("update SysSetting set IsOpenSoakTips=1, SetSoakTimes=200, SetSoakDays=7, DeviceTestTimes=0, "
        "SoakDaysStartDate='2015-10-26 9:25:2'");
  std::unique_ptr<support::StalledFile> trace;
  std::unique_ptr<support::HeldIo> store;
  CSampleTest screen(nullptr);
  bool reached = false, taken = false;
  std::string status, line, lineBefore;
  ASSERT_TRUE(d.RunScript(
      [&] { screen.DoModal(); },
      [&](ui::TestDriver& s) {
        if (row == Row::SampleModeGivenUp) {
          // The board is silent when the screen opens: its sample-mode change is given up.
          ASSERT_TRUE(RunBoard(s, 3000, [&] { return ReceivedSince(0, "AA 90"); }, 100));
          s.Advance(RuleOf(CycleWait::SampleMode).deadlineMs + 1000);
          ASSERT_TRUE(s.RunUntil(
              [&] { return s.Text(IDC_MESSAGE) == "The analyzer did not answer the sample mode!"; }, 3000));
          sim.SetSilent(false);
          reached = true;
        } else {
          ASSERT_TRUE(RunBoard(s, 5000, [&] { return screen.ready() && screen.cycle().sampleMode(); }, 100));
          s.Advance(3100);
        }
        switch (row) {
          case Row::Ready:
          case Row::SampleModeGivenUp: reached = true; break;
          case Row::BoardSettling:
            // The board answers the end of test a second on; its readiness (the temperature asked
            // then) comes a minute later.
            sim.SetAckDelay(0x11, 1000);
            sim.PressCountKey();
            ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(0, "AA 11"); }, 20000));
            sim.WithModel([](boardsim::BoardModel& m) { m.DelayNext(boardsim::Target::Status, 60000); });
            // The board takes its time over the count on the program clock, moved on in steps
            // far shorter than the readiness delay after the test.
            reached = RunBoard(
                s, 20000,
                [&] {
                  return screen.hasResult() > 0 && !screen.saving() && screen.cycle().state() == CycleState::Idle &&
                         !screen.cycle().resetAwaited() && !screen.ready();
                },
                100);
            break;
          case Row::DiskSilentInCount: {
            // The serial trace's disk stops answering as the count starts, and the run header comes
            // late: at its deadline the screen says the program's disk does not answer.
            trace = std::make_unique<support::StalledFile>("serialdata.txt", false);
            ASSERT_TRUE(trace->Ready());
            sim.WithModel([](boardsim::BoardModel& m) { m.DelayNext(boardsim::Target::RunHeader, 10000); });
            trace->Stall();
            const size_t from = sim.ReceivedCount();
            sim.PressCountKey();
            ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(from, "BB 04"); }, 5000));
            s.Advance(RuleOf(CycleWait::RunHeader).deadlineMs + 100);
            reached = s.RunUntil([&] { return s.Text(IDC_MESSAGE) == "The program's disk does not answer!"; }, 3000);
            break;
          }
          case Row::SaveHeld:
            ASSERT_TRUE(CountOne(s, screen));
            store = std::make_unique<support::HeldIo>([](sys::IoOp op, const std::string& path) {
              return (op == sys::IoOp::Write || op == sys::IoOp::Sync) && EndsWith(path, "-wal");
            });
            sim.PressCountKey();
            ASSERT_TRUE(store->WaitHeld(30));
            reached = s.RunUntil(
                [&] { return screen.saving() && screen.cycle().state() == CycleState::Idle && screen.ready(); }, 10000);
            want.words = SavingRefusalText(s.Text(IDC_SAMPLE_NO), true, 1);
            break;
          case Row::ResetGivenUp:
            // The board takes the key, faults on the carriage and says nothing more: the reset of
            // the fault stop is given up.
            sim.SetSilent(true);
            sim.SendRaw(Frame(0xCC, 0xFF));
            ASSERT_TRUE(s.RunUntil([&] { return !screen.ready(); }, 3000));
            sim.SendRaw(Frame(0xDD, 0x61));
            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
            s.AnswerMessageBox(ui::IDOK);
            reached = RunBoard(s, 60000, [&] { return screen.ready() && !screen.cycle().resetAwaited(); });
            sim.SetSilent(false);
            break;
          case Row::SoakReminder:
            sim.PressCountKey();
            reached = s.RunUntil([&] { return s.MessageBox() != nullptr; }, 20000);
            break;
        }
        if (!reached) return;
        s.RunUntil([] { return false; }, 100);
        status = s.Text(IDC_STATUS);
        lineBefore = s.Text(IDC_MESSAGE);
        // The key report goes on the line at once, ahead of whatever the board still has to send.
        const size_t atPress = sim.ReceivedCount();
        sim.SendRawNow(Frame(0xCC, 0xFF));
        s.RunUntil(
            [&] {
              return ReceivedSince(atPress, "AA 01") ||
                     (!want.words.empty() && s.Text(IDC_MESSAGE).find(want.words) != std::string::npos);
            },
            3000);
        s.RunUntil([] { return false; }, 200);
        taken = ReceivedSince(atPress, "AA 01");
        line = s.Text(IDC_MESSAGE);

        // The screen is given back and left.
        switch (row) {
          case Row::Ready:
          case Row::BoardSettling:
          case Row::SampleModeGivenUp:
          case Row::ResetGivenUp: break;
          case Row::DiskSilentInCount: trace->Release(); break;
          case Row::SaveHeld:
            store->Release();
            ASSERT_TRUE(s.RunUntil([&] { return !screen.saving(); }, 20000));
            break;
          case Row::SoakReminder: s.AnswerMessageBox(ui::IDOK); break;
        }
        ASSERT_TRUE(RunBoard(s, 180000, [&] {
          return screen.Buttons().exit && !screen.saving() && screen.cycle().state() == CycleState::Idle;
        }, 1000));
        Leave(s, screen);
      }));
  store.reset();
  trace.reset();
  ASSERT_TRUE(reached);
  EXPECT_EQ(status, want.status);
  EXPECT_EQ(taken, want.taken);
  if (!want.taken) {
    EXPECT_NE(line.find(want.words), std::string::npos) << "before the press: " << lineBefore << "\nafter: " << line;
  }
  EXPECT_TRUE(screen.IsEnded());
}

INSTANTIATE_TEST_SUITE_P(States, ScreenStatus,
                         ::testing::Values(Row::Ready, Row::SampleModeGivenUp, Row::BoardSettling,
                                           Row::DiskSilentInCount, Row::SaveHeld, Row::ResetGivenUp,
                                           Row::SoakReminder),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(RowName(info.param)); });

}  // namespace
