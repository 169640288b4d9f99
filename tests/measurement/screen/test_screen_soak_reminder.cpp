// The soak reminder on the test screen of a fresh store: its last soak is years ago, so the
// reminder comes after the first count and after every later one. A count key press while its
// box stands starts nothing and is told, as every press the screen does not take; once the box
// is answered the next press counts.
#include <string>
#include <vector>

#include "analyzer/reagent.h"
#include "counted_sample.h"
#include "platform/ui/message_box.h"

using namespace measurement;

namespace {

class ScreenSoakReminder : public CountedSampleTest {};

TEST_F(ScreenSoakReminder, APressWhileTheReminderStandsStartsNothingAndIsTold) {
  // As a new store has it: the reminder on, no sample since a soak dated 2015.
  Sql("update SysSetting set IsOpenSoakTips=1, SetSoakTimes=200, SetSoakDays=7, DeviceTestTimes=0, "
      "SoakDaysStartDate='2015-10-26 9:25:2'");
  CSampleTest screen(nullptr);
  std::string reminder, line, secondReminder;
  bool boxStoodAtPress = false, countedAfter = false;
  size_t atPress = 0;
  std::vector<std::string> sentWhileBox;
  const bool ran = d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 20000));
                            reminder = s.MessageBoxText();
                            atPress = sim.ReceivedCount();
                            sim.PressCountKey();
                            // The press is told on the message line while the box still stands.
                            s.RunUntil([&] { return s.Text(IDC_MESSAGE) != ""; }, 20000);
                            line = s.Text(IDC_MESSAGE);
                            boxStoodAtPress = s.MessageBox() != nullptr;
                            const std::vector<std::string> all = Received();
                            sentWhileBox.assign(all.begin() + static_cast<long>(atPress), all.end());
                            s.AnswerMessageBox(ui::IDOK);
                            // Nothing of the refused press is kept: the next press counts, and the
                            // reminder comes again after it.
                            sim.PressCountKey();
                            countedAfter = s.RunUntil([&] { return s.MessageBox() != nullptr; }, 20000);
                            secondReminder = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            ASSERT_TRUE(WaitReady(s, screen));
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

}  // namespace
