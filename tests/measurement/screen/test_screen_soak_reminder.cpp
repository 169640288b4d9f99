// The soak reminder on the test screen of a fresh store: its last soak is years ago, so the
// reminder comes after the first count and after every later one. A count key press while its
// box stands starts nothing and is told, as every press the screen does not take; once the box
// is answered the next press counts.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "counted_sample.h"
#include "platform/ui/message_box.h"

using namespace measurement;

namespace {

// Whether the result's save ended before the board answered the end of test (row true: the board
// answers on the program's clock, which waits until the save has ended) or as it comes (false).
// Either way the reminder's box stands outside the board's frame handling, and the press under it
// is read and refused while it stands.
class ScreenSoakReminder : public CountedSampleTest, public ::testing::WithParamInterface<bool> {
 protected:
  // As a new store has it: the reminder on, no sample since a soak dated 2015; `more` sets other
  // columns of the row.
  void ReminderDue(const std::string& more = "") {
    Sql("update SysSetting set IsOpenSoakTips=1, SetSoakTimes=200, SetSoakDays=7, DeviceTestTimes=0, "
        "SoakDaysStartDate='2015-10-26 9:25:2'" + more);
  }
  // Serves the screen (and a board on the program's clock) until `done`.
  bool Until(ui::TestDriver& s, const std::function<bool()>& done) {
    return GetParam() ? RunBoard(s, 60000, done, 100) : s.RunUntil(done, 60000);
  }
  // Presses the count key once the screen is ready for it.
  bool PressAtReady(ui::TestDriver& s, CSampleTest& screen) {
    if (!Until(s, [&] { return screen.ready() && screen.cycle().sampleMode(); })) return false;
    s.Advance(3100);
    sim.PressCountKey();
    return true;
  }
};

TEST_P(ScreenSoakReminder, APressWhileTheReminderStandsStartsNothingAndIsTold) {
  const bool saveFirst = GetParam();
  ReminderDue();
  if (saveFirst) {
    sim.UseProgramClock();
    sim.SetAckDelay(0x11, 3000);  // the end of test's draining and rinsing
  }
  CSampleTest screen(nullptr);
  std::string reminder, line, secondReminder;
  bool boxStoodAtPress = false, countedAfter = false;
  size_t atPress = 0;
  std::vector<std::string> sentWhileBox;
  const bool ran = d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            const auto until = [&](const std::function<bool()>& done) { return Until(s, done); };
                            ASSERT_TRUE(PressAtReady(s, screen));
                            if (saveFirst) {
                              // The result is in, its save started and the end of test asked (the
                              // board's answer is due 3 s on, and the clock moves 100 ms a look):
                              // the clock stands until the save has ended.
                              ASSERT_TRUE(until([&] { return screen.cycle().state() == CycleState::Finishing; }));
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.saving(); }, 20000));
                            }
                            ASSERT_TRUE(until([&] { return s.MessageBox() != nullptr; }));
                            reminder = s.MessageBoxText();
                            atPress = sim.ReceivedCount();
                            sim.PressCountKey();
                            // The press is told on the message line while the box still stands.
                            until([&] { return s.Text(IDC_MESSAGE) != ""; });
                            line = s.Text(IDC_MESSAGE);
                            boxStoodAtPress = s.MessageBox() != nullptr;
                            const std::vector<std::string> all = Received();
                            sentWhileBox.assign(all.begin() + static_cast<long>(atPress), all.end());
                            s.AnswerMessageBox(ui::IDOK);
                            // Nothing of the refused press is kept: the next press counts, and the
                            // reminder comes again after it.
                            sim.PressCountKey();
                            countedAfter = until([&] { return s.MessageBox() != nullptr; });
                            secondReminder = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            ASSERT_TRUE(until([&] { return screen.ready() && screen.cycle().sampleMode(); }));
                            Leave(s, screen);
                          });
  EXPECT_TRUE(ran);
  const std::string text =
      "To ensure that the instrument continues to work effectively, please execute “Conc. Cleanser Soaking” in the Service Menu !";
  EXPECT_EQ(reminder, text);
  EXPECT_TRUE(boxStoodAtPress);
  EXPECT_EQ(line, "Not ready: the key press was not taken, press it again at \"Ready\"!");
  // No count was started under the box.
  for (const std::string& f : sentWhileBox) EXPECT_TRUE(f != "AA 01" && f != "AA 02" && f != "AA 03" && f != "AA 04") << f;
  EXPECT_TRUE(countedAfter);
  EXPECT_EQ(secondReminder, text);
  EXPECT_EQ(Scalar("select DeviceTestTimes from SysSetting"), "2");
  EXPECT_TRUE(screen.IsEnded());
}

// The board's answer to the end of test and a fault that stops it (DD 61, the carriage) come in
// one hand-over of bytes, the reminder due and the automatic rinse due without asking (declined
// three times). The fault is handled first: the screen resets the board and closes once its box
// is answered. Nothing is started on the board it is stopping: no reminder, no rinse after the
// reset; the count is stored and counted towards the reminder.
TEST_P(ScreenSoakReminder, AStoppingFaultWithTheEndOfTestStartsNoReminderAndNoRinse) {
  const bool saveFirst = GetParam();
  ReminderDue(", AutoCleanTime=1");
  if (saveFirst) sim.UseProgramClock();
  sim.WithholdNext(0x11);  // the end of test is answered below, with the fault
  CSampleTest screen(nullptr);
  analyzer::Soak.RinsePromptsDeclined = 3;
  std::vector<std::string> boxes;
  bool ended = false;
  size_t atFault = 0;
  const bool ran = d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            const auto until = [&](const std::function<bool()>& done) { return Until(s, done); };
                            ASSERT_TRUE(PressAtReady(s, screen));
                            ASSERT_TRUE(until([&] { return screen.cycle().state() == CycleState::Finishing; }));
                            if (saveFirst) ASSERT_TRUE(s.RunUntil([&] { return !screen.saving(); }, 20000));
                            atFault = sim.ReceivedCount();
                            std::vector<uint8_t> bytes = Frame(0xAA, 0x11, {0xFF});
                            const std::vector<uint8_t> fault = Frame(0xDD, 0x61);
                            bytes.insert(bytes.end(), fault.begin(), fault.end());
                            // Put on the line while the screen's thread is held, so that the port's
                            // reader has both frames waiting when it hands the bytes over, as one
                            // hand-over (read in parts, the count's end would be decided before the
                            // fault came, rightly with its reminder). The reader's reads are not
                            // seen from here: it is given half a second after the line has them.
                            s.RunUntil([&] {
                              sim.SendRaw(bytes);
                              sim.WaitSent(5000);
                              std::this_thread::sleep_for(std::chrono::milliseconds(500));
                              return true;
                            });
                            // Every box answered as it comes, the program's clock moving on (the
                            // steps after the reset run on it), until the screen has closed itself.
                            const auto boxOrEnd = [&] { return s.MessageBox() != nullptr || screen.IsEnded(); };
                            for (int step = 0; step < 120 && !ended; ++step) {
                              if (saveFirst) {
                                RunBoard(s, 500, boxOrEnd, 100);
                              } else {
                                s.Advance(500);
                                s.RunUntil(boxOrEnd, 250);
                              }
                              if (s.MessageBox() != nullptr) {
                                boxes.push_back(s.MessageBoxText());
                                s.AnswerMessageBox(ui::IDOK);
                              }
                              ended = screen.IsEnded();
                            }
                            if (!ended) Leave(s, screen);
                          });
  EXPECT_TRUE(ran);
  EXPECT_EQ(boxes, std::vector<std::string>{"Carriage detection error!"});
  EXPECT_TRUE(ended);
  EXPECT_EQ(ReceivedTimes(atFault, "AA FF"), 1u);
  EXPECT_EQ(ReceivedTimes(atFault, "AA 40"), 0u);
  EXPECT_EQ(Scalar("select count(*) from Person"), "1");
  EXPECT_EQ(Scalar("select DeviceTestTimes from SysSetting"), "1");
}

INSTANTIATE_TEST_SUITE_P(Orders, ScreenSoakReminder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "SaveEndedFirst" : "AsTheBoardAnswers";
                         });

}  // namespace
