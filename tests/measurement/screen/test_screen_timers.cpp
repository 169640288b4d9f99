// The test screen's idle clock, stand-by and rinse over the board simulator with the manual
// clock: the operator working the screen's own controls keeps it awake, stand-by never starts
// while the screen is being left, and a board reset ends a rinse for the screen.
#include <vector>

#include "analyzer/reagent.h"
#include "core/layout.h"
#include "counted_sample.h"
#include "measurement/screen/restore_dlg.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "printing/thermal_printer.h"
#include "tests/support/held_printer.h"

using namespace measurement;

namespace {

class ScreenTimers : public CountedSampleTest {
 protected:
  // The idle time the screen has counted, read on its own thread.
  static uint32_t Idle(ui::TestDriver& s, CSampleTest& screen) {
    uint32_t ms = 0;
    s.RunUntil([&] {
      ms = screen.idleMs();
      return true;
    });
    return ms;
  }
  // Stand-by runs as a count of its starts, without its screen.
  static void CountStandBys(CSampleTest& screen, int& standBys) {
    screen.SetStandByRunner([&standBys] {
      ++standBys;
      return 0;
    });
  }
  // The board reports a stopping fault once the screen has been idle a minute; returns how many
  // frames the board had received before it, once the fault's box is up.
  size_t FaultAtTheIdleMinute(ui::TestDriver& s, CSampleTest& screen) {
    EXPECT_TRUE(WaitReady(s, screen));
    s.Advance(55000);
    while (Idle(s, screen) < 60000) s.Advance(1000);
    const size_t atFault = sim.ReceivedCount();
    sim.SendRaw(Frame(0xDD, 0x61));
    EXPECT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
    return atFault;
  }
  size_t Count(size_t from, const std::string& frame) const {
    const std::vector<std::string> all = Received();
    size_t n = 0;
    for (size_t i = from; i < all.size(); ++i) n += all[i] == frame;
    return n;
  }
};

// Stand-by after one idle minute; the operator presses the line arrows every 15 s for 90 s.
TEST_F(ScreenTimers, PressesOnTheScreensControlsKeepItAwake) {
  Sql("update SysSetting set DormancyTime=1");
  CSampleTest screen(nullptr);
  int standBys = 0;
  CountStandBys(screen, standBys);
  size_t before = 0;
  uint32_t idleAfterPresses = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            before = sim.ReceivedCount();
                            for (int i = 0; i < 6; ++i) {
                              s.Advance(15000);
                              s.Press(i % 2 ? IDC_LEFT_ARROW : IDC_RIGHT_ARROW);
                            }
                            idleAfterPresses = Idle(s, screen);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(standBys, 0);
  EXPECT_FALSE(ReceivedSince(before, "AA 54"));
  EXPECT_LT(idleAfterPresses, 15000u);
  EXPECT_TRUE(screen.IsEnded());
}

// A ready screen left alone counts every idle second towards stand-by without its timer waking
// it every second: over ten idle minutes (stand-by after fifteen) the idle clock's timer fires a
// handful of times, the counted time still grows a second a second, and a touch then starts it
// again from nothing; stand-by comes at the fifteenth minute.
TEST_F(ScreenTimers, AnIdleScreenCountsItsSecondsWithoutWakingEverySecond) {
  Sql("update SysSetting set DormancyTime=15");
  CSampleTest screen(nullptr);
  int standBys = 0;
  CountStandBys(screen, standBys);
  int firedBefore = 0, firedAfter = 0;
  uint32_t idleBefore = 0, idleAfter = 0, idleAfterTouch = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);  // the start-up pause of Exit and Service
                            s.Advance(2000);
                            idleBefore = Idle(s, screen);
                            s.RunUntil([&] {
                              firedBefore = screen.idleTimerExpiries();
                              return true;
                            });
                            for (int i = 0; i < 60; ++i) s.Advance(10000);
                            idleAfter = Idle(s, screen);
                            s.RunUntil([&] {
                              firedAfter = screen.idleTimerExpiries();
                              return true;
                            });
                            const ui::Rect r = screen.GetWindowRect();
                            s.MoveTo({r.left + 300, r.top + 300});
                            s.MoveTo({r.left + 301, r.top + 300});
                            idleAfterTouch = Idle(s, screen);
                            for (int i = 0; i < 14 && standBys == 0; ++i) s.Advance(60000);
                            EXPECT_EQ(standBys, 0);
                            s.Advance(63000);
                            s.RunUntil([&] { return standBys > 0; }, 3000);
                            // The board answers the stand-by's wake-up on its own time: the screen
                            // is left once Exit is offered again, as it is when that answer is in.
                            EXPECT_TRUE(s.RunUntil([&] { return screen.Buttons().exit; }, 30000));
                            Leave(s, screen);
                          }));
  EXPECT_LE(firedAfter - firedBefore, 20);
  EXPECT_GE(idleAfter - idleBefore, 599000u);
  EXPECT_LE(idleAfter - idleBefore, 601000u);
  EXPECT_LT(idleAfterTouch, 2000u);
  EXPECT_EQ(standBys, 1);
}

// The idle minute is up at the next tick when a fault makes the screen reset the board and
// leave: the fault's box stands past that tick (the operator takes a while to read it), the pause
// before the port is released runs past it too, and no stand-by starts (the one AA 91 of leaving,
// no AA 54 wake-up).
TEST_F(ScreenTimers, NoStandByWhileTheScreenIsLeft) {
  Sql("update SysSetting set DormancyTime=1");
  CSampleTest screen(nullptr);
  int standBys = 0;
  CountStandBys(screen, standBys);
  size_t atFault = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            atFault = FaultAtTheIdleMinute(s, screen);
                            if (HasFailure()) return;
                            s.Advance(5000);
                            s.RunUntil([] { return false; }, 200);
                            s.AnswerMessageBox(ui::IDOK);
                            // The board's reset answer runs Exit.
                            ASSERT_TRUE(s.RunUntil([&] { return Count(atFault, "AA 91") > 0; }, 3000));
                            s.Advance(1600);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_TRUE(screen.IsEnded());
  EXPECT_EQ(standBys, 0);
  EXPECT_EQ(Count(atFault, "AA 91"), 1u);
  EXPECT_EQ(Count(atFault, "AA 54"), 0u);
}

// A fault stops the board once the idle minute is up, and the board answers the reset at once,
// while the fault's box still stands: the operator reads it only a minute later. The screen is
// being left on the fault: no stand-by starts under the box (no AA 91 before it is answered, no
// wake-up), and once it is answered the screen leaves, its reset answered and never sent again.
TEST_F(ScreenTimers, NoStandByWhileTheFaultsBoxStands) {
  Sql("update SysSetting set DormancyTime=1");
  CSampleTest screen(nullptr);
  int standBys = 0;
  CountStandBys(screen, standBys);
  size_t atFault = 0, leavesUnderBox = 9;
  bool resetAnswered = false, boxStood = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            atFault = FaultAtTheIdleMinute(s, screen);
                            if (HasFailure()) return;
                            resetAnswered = s.RunUntil([&] {
                              return Count(atFault, "AA FF") > 0 && !screen.cycle().resetAwaited();
                            }, 3000);
                            for (int i = 0; i < 70; ++i) s.Advance(1000);
                            s.RunUntil([] { return false; }, 200);
                            boxStood = s.MessageBox() != nullptr;
                            leavesUnderBox = Count(atFault, "AA 91");
                            if (boxStood) s.AnswerMessageBox(ui::IDOK);
                            s.RunUntil([&] { return Count(atFault, "AA 91") > 0; }, 3000);
                            s.Advance(1600);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_TRUE(resetAnswered);
  EXPECT_TRUE(boxStood);
  EXPECT_EQ(leavesUnderBox, 0u);
  EXPECT_EQ(standBys, 0);
  EXPECT_TRUE(screen.IsEnded());
  EXPECT_EQ(Count(atFault, "AA FF"), 1u);
  EXPECT_EQ(Count(atFault, "AA 91"), 1u);
  EXPECT_EQ(Count(atFault, "AA 54"), 0u);
}

// The automatic rinse after a count runs; a fault that stops the screen comes, the screen
// resets the board and leaves once the reset is answered. The rinse never reports its end: the
// reset has ended it, so Exit is not refused with "Rinse procedure in progress!", and the
// rinse it ended is booked, for the board may have rinsed.
TEST_F(ScreenTimers, ABoardResetEndsTheRinse) {
  Sql("update SysSetting set AutoCleanTime=1");
  CSampleTest screen(nullptr);
  std::vector<std::string> boxes;
  float cleanerAfterCount = 0.0f;
  size_t beforeRinse = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            sim.PressCountKey();  // the rinse is asked at the end of the count
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                            boxes.push_back(s.MessageBoxText());
                            s.RunUntil([&] {
                              cleanerAfterCount = analyzer::Reagents().volumes().CleanerVol;
                              return true;
                            });
                            sim.DropNext(boardsim::Target::Ack);  // the rinse's end never comes
                            beforeRinse = sim.ReceivedCount();
                            s.AnswerMessageBox(ui::IDOK);
                            ASSERT_TRUE(sim.WaitForReceived(beforeRinse + 1, 2000));
                            sim.SendRaw(Frame(0xDD, 0x61));
                            for (int i = 0; i < 4 && s.RunUntil([&] { return s.MessageBox() != nullptr; }, 1000); ++i) {
                              boxes.push_back(s.MessageBoxText());
                              s.AnswerMessageBox(ui::IDOK);
                            }
                            s.Advance(1600);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "System will rinse automatically, please wait after confirmation");
  for (size_t i = 1; i < boxes.size(); ++i) EXPECT_NE(boxes[i], "Rinse procedure in progress!");
  EXPECT_TRUE(ReceivedSince(beforeRinse, "AA 40"));
  EXPECT_TRUE(ReceivedSince(beforeRinse, "AA FF"));
  EXPECT_TRUE(screen.IsEnded());
  // The rinse the reset ended is booked (the board may have rinsed): 11.55 mL of cleanser.
  EXPECT_NEAR(analyzer::Reagents().volumes().CleanerVol, cleanerAfterCount - 11.55f, 0.01f);
}

// The board takes 60 s over the wake-up rinse, longer than the screen's 40 s, or never answers
// again. At 40 s the wake-up is given up: booked then (8.76 mL of diluent, 1.2 mL of cleanser)
// and stored, and the screen, whose board may still be rinsing, says "Restoring..." with Exit
// and Service off rather than "Ready" with them on. A late answer books nothing more; the
// board's answer to the sample-mode command that follows, or 40 s more without one, gives the
// screen back.
// The board that falls silent after its late wake-up answer (at 60 s) has left the sample-mode
// command (sent at 40 s) unanswered at 47 s: that answer has the board reset first, and the reset
// is awaited past the wake-up's extra 40 s ("Restoring...", Exit and Service off). The reset goes
// out once and is sent again three times, 7 s apart; given up at 88 s, the screen says that the
// analyzer does not answer, Exit and Service work, and no other reset follows; its status says
// "Not ready" (a press then only brings the board back, and is refused).
TEST_F(ScreenTimers, AWakeUpGivenUpIsBookedOnceAndTheScreenWaitsForTheBoard) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent board" : "late board");
    Sql("update SysSetting set DormancyTime=1");
    analyzer::Reagents().volumes().DiluentVol = 5000.0f;
    analyzer::Reagents().volumes().CleanerVol = 500.0f;
    analyzer::Reagents().SetStore(&analyzer::DataStoreReagentStore());
    sim.UseProgramClock();
    sim.SetAckDelay(0x54, 60000);
    const size_t from = sim.ReceivedCount();
    CSampleTest screen(nullptr);
    screen.SetStandByRunner([] { return 0; });
    const char* kVolumes = "select printf('%.2f/%.2f/%.2f', DiluentVol, LyseVol, CleanerVol) from SysSetting";
    std::string atGiveUp, afterBoard, statusAtGiveUp, statusAfter, statusAtWakeEnd, lineAfter;
    bool exitAtGiveUp = true, serviceAtGiveUp = true, exitAfter = false, serviceAfter = false;
    bool leaveAtWakeEnd = true, resetGivenUp = false;
    size_t atWakeGiveUp = 0, atResetGiveUp = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              s.Advance(62000);
                              ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_RESTORE_TEXT) != nullptr; }, 3000));
                              if (silent) sim.SetSilent(true);
                              const size_t beforeGiveUp = sim.ReceivedCount();
                              s.Advance(40100);
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.standBy(); }, 3000));
                              // What follows the give-up is counted from the board's taking the
                              // sample-mode command sent at it (the frame may still be on the line
                              // the moment the screen has given the wake-up up).
                              ASSERT_TRUE(s.RunUntil([&] { return ReceivedTimes(beforeGiveUp, "AA 90") > 0; }, 30000));
                              atWakeGiveUp = sim.ReceivedCount();
                              atGiveUp = Scalar(kVolumes);
                              statusAtGiveUp = s.Text(IDC_STATUS);
                              exitAtGiveUp = s.Enabled(IDC_EXIT);
                              serviceAtGiveUp = s.Enabled(IDC_SERVICE);
                              EXPECT_TRUE(RunBoard(s, 45000, [&] { return !screen.wakeGivenUp(); }));
                              s.RunUntil([] { return false; }, 300);
                              if (silent) {
                                statusAtWakeEnd = s.Text(IDC_STATUS);
                                leaveAtWakeEnd = s.Enabled(IDC_EXIT) || s.Enabled(IDC_SERVICE);
                                resetGivenUp = RunBoard(s, 15000, [&] { return screen.ready(); });
                                s.RunUntil([] { return false; }, 300);
                                atResetGiveUp = sim.ReceivedCount();
                                // Longer than a reset's whole allowance, shorter than the idle minute.
                                RunBoard(s, 30000, [] { return false; }, 1000);
                              }
                              afterBoard = Scalar(kVolumes);
                              statusAfter = s.Text(IDC_STATUS);
                              lineAfter = s.Text(IDC_MESSAGE);
                              exitAfter = s.Enabled(IDC_EXIT);
                              serviceAfter = s.Enabled(IDC_SERVICE);
                              sim.SetSilent(false);
                              Leave(s, screen);
                            },
                            120000));
    analyzer::Reagents().SetStore(nullptr);
    EXPECT_EQ(ReceivedTimes(from, "AA 54"), 1u);
    // 5000, 500 and 500 mL less one wake-up.
    EXPECT_EQ(atGiveUp, "4991.24/500.00/498.80");
    EXPECT_EQ(statusAtGiveUp, "Restoring...");
    EXPECT_FALSE(exitAtGiveUp);
    EXPECT_FALSE(serviceAtGiveUp);
    EXPECT_EQ(afterBoard, "4991.24/500.00/498.80");
    if (silent) {
      EXPECT_EQ(statusAtWakeEnd, "Restoring...");
      EXPECT_FALSE(leaveAtWakeEnd);
      EXPECT_TRUE(resetGivenUp);
      EXPECT_EQ(lineAfter, "The analyzer does not answer!");
      // One reset for the sample-mode change given up, and its three resends; none after its give-up.
      EXPECT_EQ(ReceivedTimes(atWakeGiveUp, "AA FF"), 4u);
      EXPECT_EQ(ReceivedTimes(atResetGiveUp, "AA FF"), 0u);
      // Sample mode is asked for again only after a reset the board answers.
      EXPECT_EQ(ReceivedTimes(atWakeGiveUp, "AA 90"), 0u);
    }
    EXPECT_EQ(statusAfter, silent ? "Not ready" : "Ready");
    EXPECT_TRUE(exitAfter);
    EXPECT_TRUE(serviceAfter);
    EXPECT_TRUE(screen.IsEnded());
  }
}

// The stand-by screen is woken by a tap on a button of the test screen beneath (the finger comes
// from far off, so the move to it wakes the screen before the press does), and the board answers
// the wake-up at once: the tap's second, 0.3 or 0.9 s after it and once "Restoring..." has gone,
// does not act on the button the stand-by uncovered. A tap of its own a second later does.
TEST_F(ScreenTimers, TheSecondTapOfATapThatWokeTheStandByDoesNotActOnTheScreen) {
  Sql("update SysSetting set DormancyTime=1, PrintInstant=0, Printer=0");
  const struct {
    const char* name;
    int button;
  } rows[] = {{"Profile", IDC_PROFILE}, {"ReTest", IDC_RETEST}, {"Print", IDC_PRINT}, {"Exit", IDC_EXIT}};
  for (const auto& row : rows)
    for (const int64_t gap : {300, 900}) {
      SCOPED_TRACE(std::string(row.name) + ", the second tap " + std::to_string(gap) + " ms after the first");
      // A report holds on the printer until the test lets it go: a print that started is seen.
      support::HeldPrinter printer;
      PrinterSetOutput(&printer);
      CSampleTest screen(nullptr);
      bool enabledAtSecond = false, actedOnSecond = true, actedOnOwnTap = false;
      ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                              [&](ui::TestDriver& s) {
                                const support::HeldPrinter::ReleaseAtEnd releaseAtEnd{printer};
                                ASSERT_TRUE(WaitReady(s, screen));
                                s.Advance(3100);
                                ASSERT_TRUE(CountOne(s, screen));  // ReTest and Print have a result
                                const ui::Rect r = screen.GetWindowRect();
                                s.MoveTo({r.left + 1, r.top + 1});
                                ui::Point p;
                                s.RunUntil([&] {
                                  p = s.Find(row.button)->GetWindowRect().Center();
                                  return true;
                                });
                                s.Advance(62000);
                                ASSERT_TRUE(s.RunUntil([&] {
                                  ui::Window* top = s.TopWindow();
                                  return screen.standBy() && top != nullptr && top != &screen;
                                }, 5000));
                                s.TapAt(p);  // wakes the screen
                                ASSERT_TRUE(s.RunUntil([&] {
                                  return !screen.standBy() && s.Find(IDC_RESTORE_TEXT) == nullptr && screen.ready();
                                }, 30000));
                                s.Advance(gap);
                                const auto acted = [&] {
                                  bool any = false;
                                  s.RunUntil([&] {
                                    const TestScreenState st = screen.ScreenState();
                                    any = st.modalOpen || st.reportPrinting || st.leaving || s.TopWindow() != &screen;
                                    return true;
                                  });
                                  return any;
                                };
                                enabledAtSecond = s.Enabled(row.button);
                                s.TapAt(p);
                                actedOnSecond = acted();
                                s.ClickAt(p);
                                actedOnOwnTap = acted();
                                // What the own tap opened is closed without acting, then the screen is left.
                                while (s.MessageBox() != nullptr) s.AnswerMessageBox(ui::IDCANCEL);
                                bool profileOpen = false, leaving = false;
                                s.RunUntil([&] {
                                  profileOpen = ui::FindWindow("", "Sample profile") != nullptr;
                                  return true;
                                });
                                if (profileOpen) s.Press(ui::IDCANCEL);
                                printer.Release();
                                s.RunUntil([&] { return !screen.reportPrinting(); }, 60000);
                                s.RunUntil([&] {
                                  leaving = screen.ScreenState().leaving;
                                  return true;
                                });
                                if (!leaving) s.Press(IDC_EXIT);
                                s.Advance(1600);
                                s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                              },
                              120000));
      screen.WaitForPrintJob(30000);
      PrinterSetOutput(nullptr);
      EXPECT_TRUE(enabledAtSecond);
      EXPECT_FALSE(actedOnSecond);
      EXPECT_TRUE(actedOnOwnTap);
      EXPECT_TRUE(screen.IsEnded());
    }
}

// The "Restoring..." pop-up of the wake-up writes with the dialog font every screen shares.
TEST_F(ScreenTimers, TheWakeUpPopUpUsesTheSharedDialogFont) {
  Sql("update SysSetting set DormancyTime=1");
  CSampleTest screen(nullptr);
  screen.SetStandByRunner([] { return 0; });
  std::string text;
  bool shared = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            // The board does not report the wake-up done: the pop-up stays until
                            // the wake timer ends it.
                            sim.AnswerNext(0x54, 0x00);
                            s.Advance(62000);
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_RESTORE_TEXT) != nullptr; }, 3000));
                            text = s.Text(IDC_RESTORE_TEXT);
                            s.RunUntil([&] {
                              const draw::Font* f = s.Find(IDC_RESTORE_TEXT)->GetFont();
                              shared = f != nullptr && *f == SharedDialogFont();
                              return true;
                            });
                            s.Advance(40100);
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.standBy(); }, 3000));
                            Leave(s, screen);
                          },
                          120000));
  EXPECT_EQ(text, "Restoring...");
  EXPECT_TRUE(shared);
}

}  // namespace
