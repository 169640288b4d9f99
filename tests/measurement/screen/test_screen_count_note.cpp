// The test screen's note of the count in progress: on the disk from the count key to the stored
// result, gone after a count that ended without one, kept when the program's end cuts the count
// off, and a lost result named by the start-up shown in a box when the screen opens.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/message_box_dlg.h"
#include "core/ado_conn.h"
#include "core/store_check.h"
#include "core/value_format.h"
#include "measurement/count_cycle.h"
#include "measurement/count_note.h"
#include "measurement/screen/sample_test_screen.h"
#include "platform/ui/app.h"
#include "counted_sample.h"

using namespace measurement;

namespace {

class ScreenCountNote : public CountedSampleTest {
 protected:
  std::string Note() const {
    std::ifstream in(File(kCountNoteFile), std::ios::binary);
    if (!in) return "<none>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Presses the count key once the screen is ready: true once the count has started.
  bool StartCount(ui::TestDriver& s, CSampleTest& screen) {
    if (!WaitReady(s, screen)) return false;
    s.Advance(3100);
    sim.PressCountKey();
    // A result proves the start as well: on a busy machine the whole count can pass between two
    // looks at the screen, and "not ready" is then never seen.
    return s.RunUntil([&] { return !screen.ready() || screen.hasResult() > 0; }, 20000);
  }
};

TEST_F(ScreenCountNote, TheNoteLastsFromTheCountKeyToTheStoredResult) {
  Sql("delete from Person");
  // The board answers the count on the program's clock: the note is read while the count runs,
  // however busy the machine is.
  sim.UseProgramClock();
  sim.SetCountDelay(2000);
  CSampleTest screen(nullptr);
  std::string during, after;
  bool counted = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(RunBoard(s, 5000, [&] { return screen.ready() && screen.cycle().sampleMode(); }));
                            s.Advance(3100);
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.ready(); }, 20000));
                            screen.WaitForCountNote();  // the note is written off the screen's thread
                            during = Note();
                            counted = RunBoard(s, 15000, [&] { return screen.hasResult() > 0 && screen.ready(); });
                            screen.WaitForCountNote();  // the note is written off the screen's thread
                            after = Note();
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(counted);
  const CountNoteRead read = ParseCountNote(during);
  ASSERT_EQ(read.state, CountNoteState::Read) << during;
  EXPECT_EQ(read.note.sampleNo, "1");
  EXPECT_EQ(read.note.testDate, Today());
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1' and WBC is not null"), "1");
  EXPECT_EQ(after, "<none>");
}

TEST_F(ScreenCountNote, ACountThatTimesOutLeavesNoNote) {
  CSampleTest screen(nullptr);
  std::string during, after;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            // The start is never acknowledged: the count times out.
                            sim.WithholdNext(0x01);
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.ready(); }, 20000));
                            screen.WaitForCountNote();  // the note is written off the screen's thread
                            during = Note();
                            s.Advance(120100);
                            ASSERT_TRUE(
                                s.RunUntil([&] { return s.Text(IDC_MESSAGE) == "No.:1 | Test time out"; }, 3000));
                            screen.WaitForCountNote();  // the note is written off the screen's thread
                            after = Note();
                            ASSERT_TRUE(s.RunUntil([&] { return screen.ready(); }, 3000));
                            Leave(s, screen);
                          }));
  EXPECT_EQ(ParseCountNote(during).state, CountNoteState::Read) << during;
  EXPECT_EQ(after, "<none>");
}

// The program ends while the board counts (a termination signal, the display gone, a timed
// run's end: each quits the screen's loop): the sample was aspirated and nothing of it is
// stored, so its note stays and the next start names it, as after a kill.
TEST_F(ScreenCountNote, ACountCutOffByTheProgramsEndKeepsItsNoteForTheNextStart) {
  Sql("delete from Person");
  std::string during, started;
  bool counting = false;
  {
    CSampleTest screen(nullptr);
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              // A count as long as a real one: the board is still at it at the end.
                              sim.SetCountDelay(30000);
                              const sys::LocalTime at = sys::Clock::Now();
                              started = StrPrintf("%d-%.2d-%.2d %.2d:%.2d:%.2d", at.year, at.month, at.day, at.hour,
                                                  at.minute, at.second);
                              sim.PressCountKey();
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.ready(); }, 20000));
                              screen.WaitForCountNote();  // the note is written off the screen's thread
                              during = Note();
                              ui::PostToUiThread([] { ui::PostQuitMessage(0); });
                              s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                              counting = screen.hasResult() == 0;
                            }));
  }
  EXPECT_TRUE(counting) << "the count ended before the program did";
  ASSERT_EQ(ParseCountNote(during).state, CountNoteState::Read) << during;
  EXPECT_EQ(Note(), during);
  EXPECT_EQ(Scalar("select count(*) from Person"), "0");
  // The next start names the sample.
  CADOConn conn;
  const std::string named = NameLostCount(conn, folder_.string() + "/", 1);
  conn.Disconnect();
  EXPECT_EQ(named, "Sample 1 (count started " + started +
                       "): its result may have been shown but was not kept; count it again");
  EXPECT_EQ(Note(), during);  // until the test screen's box is answered
}

// The previous run was cut off after showing sample 12's result; this run's start found the
// store damaged and left it as it is, so the note waits for a start on a sound store. The
// operator counts on meanwhile: the cut count's note stays as it was, and the sound start names
// sample 12, not this run's last sample.
TEST_F(ScreenCountNote, ACountOnAStoreLeftAsItIsKeepsTheNoteOfTheCountCutBefore) {
  const std::string note =
      "Quorvex count in progress\nversion=1\nSampleNo=12\nTestDate=2026-12-09\nTestTime=08:15:30\n";
  Sql("delete from Person");
  std::ofstream(File(kCountNoteFile), std::ios::binary) << note;
  LeaveStoreAsItIs(StoreNotWrittenText(1));
  bool counted = false;
  {
    CSampleTest screen(nullptr);
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(StartCount(s, screen));
                              counted = s.RunUntil([&] { return screen.hasResult() > 0 && screen.ready(); }, 15000);
                              Leave(s, screen);
                            }));
  }
  LeaveStoreAsItIs("");
  EXPECT_TRUE(counted);
  EXPECT_EQ(Note(), note);
  // The next start, on a sound store.
  CADOConn conn;
  const std::string named = NameLostCount(conn, folder_.string() + "/", 1);
  conn.Disconnect();
  EXPECT_EQ(named,
            "Sample 12 (count started 2026-12-09 08:15:30): its result may have been shown but was not kept; count it "
            "again");
}

TEST_F(ScreenCountNote, ALostResultIsNamedUntilTheOperatorHasAnsweredItsBox) {
  // The previous run was cut off after showing sample 12's result; this start names it.
  const std::string note =
      "Quorvex count in progress\nversion=1\nSampleNo=12\nTestDate=2026-12-09\nTestTime=08:15:30\n";
  const std::string text =
      "Sample 12 (count started 2026-12-09 08:15:30): its result may have been shown but was not kept; count it again";
  const auto start = [&] {
    CADOConn conn;
    LostCountNotice = NameLostCount(conn, folder_.string() + "/", 1);
    conn.Disconnect();
  };
  const auto rows = [&] { return Scalar("select count(*) from SysLog where Result='" + text + "'"); };
  Sql("delete from SysLog");
  std::ofstream(File(kCountNoteFile), std::ios::binary) << note;
  start();
  EXPECT_EQ(LostCountNotice, text);
  EXPECT_EQ(rows(), "1");
  // The test screen opens with the box; the operator answers it, or the program is ended
  // before (a kill or a power cut would leave the same). The box's text.
  const auto openScreen = [&](int answer) {
    CSampleTest screen(nullptr);
    std::string box;
    std::atomic<bool> ended{false};
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); ended = true; },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                              box = s.MessageBoxText();
                              if (answer != 0) {
                                // OK, or the box's close button (closed unread).
                                if (answer == ui::IDOK) s.AnswerMessageBox(ui::IDOK);
                                else s.Press(IDC_MESSAGE_BOX_CLOSE);
                                ASSERT_TRUE(WaitReady(s, screen));
                                Leave(s, screen);
                                return;
                              }
                              // Posted again until the screen has ended, as the program does.
                              for (int i = 0; i < 20 && !ended; ++i) {
                                ui::PostToUiThread([] { ui::PostQuitMessage(0); });
                                s.RunUntil([&] { return ended.load(); }, 500);
                              }
                            }));
    EXPECT_TRUE(ended);
    return box;
  };
  EXPECT_EQ(openScreen(0), text);
  EXPECT_EQ(Note(), note);
  // Closed by its close button, the box is not taken as read: the note stays for the next start.
  EXPECT_EQ(openScreen(ui::IDCANCEL), text);
  EXPECT_EQ(Note(), note);
  EXPECT_EQ(LostCountNotice, text);
  // The next start names it again, and the system log keeps its one row.
  LostCountNotice.clear();
  start();
  EXPECT_EQ(LostCountNotice, text);
  EXPECT_EQ(rows(), "1");
  // Now the operator answers the box: the note is gone, and the start after names nothing.
  EXPECT_EQ(openScreen(ui::IDOK), text);
  EXPECT_EQ(LostCountNotice, "");
  EXPECT_EQ(Note(), "<none>");
  start();
  EXPECT_EQ(LostCountNotice, "");
  EXPECT_EQ(rows(), "1");
}

}  // namespace
