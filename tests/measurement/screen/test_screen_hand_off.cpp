// What becomes of a counted sample whose save is held by a disk that does not answer, whatever
// happens meanwhile on the test screen: the program's end, the stand-by time reached, a press of
// the count key, Exit. With "send after each count" and the automatic print on, every stored
// result reaches the LIS (the send hand-off's entry, where the LIS link takes it) and the paper
// (the thermal printer's bytes) once, the day's counter counts it, and the system log names
// nothing as lost.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/command_catalogue.h"
#include "analyzer/sequences/process_values.h"
#include "analyzer/sequences/soak_reminder.h"
#include "counted_sample.h"
#include "measurement/count_note.h"
#include "measurement/count_waits.h"
#include "measurement/result_save.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "printing/print_line.h"
#include "printing/thermal_printer.h"
#include "core/ado_conn.h"
#include "core/result_delivery.h"
#include "core/db_errors.h"
#include "platform/db/connection.h"
#include "tests/support/held_io.h"
#include "tests/support/open_delivery.h"

using namespace measurement;
namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// The paper: what the thermal printer was sent.
class Paper : public ThermalOutput {
 public:
  size_t Send(const uint8_t* data, size_t len, int, bool* timedOut) override {
    std::lock_guard<std::mutex> l(m_);
    bytes_.append(reinterpret_cast<const char*>(data), len);
    *timedOut = false;
    return len;
  }
  std::string Bytes() {
    std::lock_guard<std::mutex> l(m_);
    return bytes_;
  }

 private:
  std::mutex m_;
  std::string bytes_;
};

// The bytes of one printed row.
std::string RowBytes(const std::string& row) {
  Paper r;
  PrinterSetOutput(&r);
  PrinterPrintText(row, 4, 1, 1);
  PrinterSetOutput(nullptr);
  return r.Bytes();
}

// ProgramEnd: a quit posted once (a timed run's end). Signal: the termination signal's thread
// posts the quit again and again until the program is done, as the program's handler does.
// DisplayLost: the window system reports its display gone, and the program's handler then posts
// the quit as for a signal. SecondCount: the press meanwhile is refused, and the sample counted at
// the next "Ready" is stored and handed on after the held one.
enum class Gap { ProgramEnd, StandByTime, CountKey, Exit, Signal, DisplayLost, SecondCount };

class HandOffTest : public CountedSampleTest {
 protected:
  void SetUp() override {
    CountedSampleTest::SetUp();
    Sql("delete from Person");
    Sql("delete from SysLog");
    Sql("update Statistic set SampleCountToday=0, SampleCountAll=0");
    Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=3, IsTransInstant=1, DormancyTime=1");
    PrinterSetOutput(&paper_);
    // A LIS that acknowledges at once: the send's outcome is written as the LIS link writes it.
    SetSendHandOffEntry([this](const HandOffSnapshot& s) {
      {
        std::lock_guard<std::mutex> l(m_);
        sent_.push_back(s.sampleNo);
      }
      const DeliveryKey key{s.sampleNo, s.testDate, s.testTime};
      return MarkDeliveryHere(key, DeliveryChannel::Lis, DeliveryState::Handed) &&
             MarkDeliveryHere(key, DeliveryChannel::Lis, DeliveryState::Done);
    });
  }
  void TearDown() override {
    FinishPrintJobs(30000);
    SetSendHandOffEntry(nullptr);
    PrinterSetOutput(nullptr);
    PrinterResetState();
    CountedSampleTest::TearDown();
  }
  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> l(m_);
    return sent_;
  }
  static std::string NumberRow(int n) { return RowBytes("No.: " + std::to_string(n) + std::string(11, ' ') + "     "); }

  Paper paper_;
  std::mutex m_;
  std::vector<std::string> sent_;
};

class ScreenHandOff : public HandOffTest, public ::testing::WithParamInterface<Gap> {};

TEST_P(ScreenHandOff, EveryStoredResultIsSentPrintedAndCountedWhateverHappensWhileItsSaveIsHeld) {
  {
    const struct {
      Gap gap;
    } c{GetParam()};
    auto screen = std::make_unique<CSampleTest>(nullptr);
    int standBys = 0;
    screen->SetStandByRunner([&] {
      ++standBys;
      return 0;
    });
    std::atomic<bool> gone{false};
    bool held = false, savedWhileHeld = false, stillSaving = false, noStandBy = false, noLeave = false;
    bool refusedTold = false, noStart = false, ended = false, secondCounted = false;
    const int lang = AppSettings.LanguageIndex;
    ASSERT_TRUE(RunUntilDeleted(screen, gone, [&](ui::TestDriver& s, CSampleTest& sc) {
      ASSERT_TRUE(CountOne(s, sc));
      support::HeldIo disk([](sys::IoOp op, const std::string& path) {
        return (op == sys::IoOp::Write || op == sys::IoOp::Sync) && EndsWith(path, "-wal");
      });
      sim.PressCountKey();
      held = disk.WaitHeld(30);
      if (!held) return;
      savedWhileHeld = s.RunUntil([&] { return sc.saving() && sc.ready(); }, 10000);
      const size_t from = sim.ReceivedCount();
      switch (c.gap) {
        case Gap::ProgramEnd:
        case Gap::Signal:
        case Gap::DisplayLost: {
          // The end asked for from outside is asked again every 100 ms until the screen is gone
          // (a loop that cleared the quit must not keep it open); a timed run's end asks once.
          std::atomic<bool> stop{false};
          std::thread ender;
          auto endRepeatedly = [&] {
            ender = std::thread([&] {
              while (!stop && !gone) {
                ui::PostToUiThread([] { ui::PostQuitMessage(0); });
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
            });
          };
          if (c.gap == Gap::ProgramEnd) {
            ui::PostToUiThread([] { ui::PostQuitMessage(0); });
          } else if (c.gap == Gap::Signal) {
            endRepeatedly();
          } else {
            // The window system tells the program its display is gone; the program's handler
            // starts the repeated end (here once the handler has run).
            std::atomic<bool> lostTold{false};
            ui::SetDisplayLostHandler([&] { lostTold = true; });
            ui::InputEvent lost;
            lost.kind = ui::InputEvent::Kind::DisplayLost;
            ui::InjectInput(lost);
            for (int i = 0; i < 3000 && !lostTold; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ui::SetDisplayLostHandler(nullptr);
            if (!lostTold) return;
            endRepeatedly();
          }
          // The screen waits for the save at its end; the disk answers some time later.
          std::this_thread::sleep_for(std::chrono::milliseconds(c.gap == Gap::ProgramEnd ? 200 : 1500));
          disk.Release();
          for (int i = 0; i < 3000 && !gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          ended = gone;
          stop = true;
          if (ender.joinable()) ender.join();
          return;
        }
        case Gap::StandByTime:
          // Well past the minute of stand-by, and its tick.
          for (int i = 0; i < 8; ++i) s.Advance(10000);
          s.RunUntil([] { return false; }, 300);
          noStandBy = standBys == 0 && !sc.standBy();
          noLeave = ReceivedTimes(from, "AA 91") == 0;
          break;
        case Gap::CountKey:
          sim.PressCountKey();
          refusedTold = s.RunUntil([&] { return s.Text(IDC_MESSAGE) == SavingRefusalText("2", true, lang); }, 5000);
          s.RunUntil([] { return false; }, 200);
          noStart = ReceivedTimes(from, "AA 01") == 0;
          break;
        case Gap::Exit:
          ForcePress(s, sc, IDC_EXIT);
          refusedTold = s.RunUntil(
              [&] { return !sc.IsEnded() && s.Text(IDC_MESSAGE) == SavingRefusalText("2", false, lang); }, 3000);
          break;
        case Gap::SecondCount:
          sim.PressCountKey();
          refusedTold = s.RunUntil([&] { return s.Text(IDC_MESSAGE) == SavingRefusalText("2", true, lang); }, 5000);
          s.RunUntil([] { return false; }, 200);
          noStart = ReceivedTimes(from, "AA 01") == 0;
          break;
      }
      stillSaving = sc.saving();
      disk.Release();
      ASSERT_TRUE(s.RunUntil([&] { return !sc.saving(); }, 20000));
      // Its report printed (Exit waits for it), and what follows the count decided.
      ASSERT_TRUE(s.RunUntil([&] { return !sc.reportPrinting() && sc.rinseDecided(); }, 30000));
      if (c.gap == Gap::SecondCount) {
        // Pressed again at "Ready", sample 3 is counted, stored and handed on after sample 2.
        secondCounted = s.RunUntil([&] { return s.Text(IDC_STATUS) == "Ready"; }, 10000) && CountOne(s, sc) &&
                        s.RunUntil([&] { return !sc.saving() && !sc.reportPrinting() && sc.rinseDecided(); }, 30000);
      }
      if (c.gap == Gap::StandByTime) {
        // The idle clock starts at the save's end: a minute later the stand-by comes.
        s.Advance(62000);
        s.RunUntil([&] { return standBys == 1; }, 5000);
        EXPECT_EQ(standBys, 1) << "the stand-by never came after the save";
        // The board wakes (its answers in real time, the screen's wait on the program clock).
        bool awake = false;
        for (int i = 0; i < 60 && !awake; ++i) {
          awake = s.RunUntil([&] { return !sc.standBy() && sc.ready() && sc.cycle().sampleMode(); }, 500);
          if (!awake) s.Advance(1000);
        }
        ASSERT_TRUE(awake);
      }
      // Left by Exit; the screen is deleted once its run returns: only `gone` is looked at then.
      s.Press(IDC_EXIT);
      s.Advance(1600);
      for (int i = 0; i < 3000 && !gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ended = gone;
    }));
    if (screen && !gone) {
      // The script failed before the screen's end: it is ended here (its save let go).
      screen.reset();
    }
    EXPECT_TRUE(held);
    EXPECT_TRUE(savedWhileHeld);
    EXPECT_TRUE(ended);
    switch (c.gap) {
      case Gap::ProgramEnd:
      case Gap::Signal:
      case Gap::DisplayLost: break;
      case Gap::SecondCount:
        EXPECT_TRUE(stillSaving);
        EXPECT_TRUE(refusedTold);
        EXPECT_TRUE(noStart);
        EXPECT_TRUE(secondCounted);
        break;
      case Gap::StandByTime:
        EXPECT_TRUE(stillSaving);
        EXPECT_TRUE(noStandBy) << "the stand-by came while a result was being saved";
        EXPECT_TRUE(noLeave);
        break;
      case Gap::CountKey:
        EXPECT_TRUE(stillSaving);
        EXPECT_TRUE(refusedTold);
        EXPECT_TRUE(noStart);
        break;
      case Gap::Exit:
        EXPECT_TRUE(stillSaving);
        EXPECT_TRUE(refusedTold);
        break;
    }
    ASSERT_TRUE(FinishPrintJobs(30000));
    // Every sample stored, sent once each in its order, printed once each in its order, and counted.
    const bool third = c.gap == Gap::SecondCount;
    EXPECT_EQ(Scalar("select count(*) from Person where SampleNo in ('1','2','3') and TestDate='" + Today() + "'"),
              third ? "3" : "2");
    EXPECT_EQ(Sent(), third ? (std::vector<std::string>{"1", "2", "3"}) : (std::vector<std::string>{"1", "2"}));
    const std::string paper = paper_.Bytes();
    EXPECT_EQ(Count(paper, NumberRow(1)), 1u);
    EXPECT_EQ(Count(paper, NumberRow(2)), 1u);
    EXPECT_EQ(Count(paper, NumberRow(3)), third ? 1u : 0u);
    EXPECT_LT(paper.find(NumberRow(1)), paper.find(NumberRow(2)));
    if (third) { EXPECT_LT(paper.find(NumberRow(2)), paper.find(NumberRow(3))); }
    EXPECT_EQ(Scalar("select SampleCountToday from Statistic"), third ? "3" : "2");
    // Each stored result's deliveries were wanted, and each is ended by its outcome: the report
    // by the printer's taking it whole. A start now names nothing.
    EXPECT_EQ(Scalar("select group_concat(SampleNo || ':' || Lis || ',' || Print, ' ') from (select * from "
                     "ResultDelivery order by SampleNo)"),
              third ? "1:3,3 2:3,3 3:3,3" : "1:3,3 2:3,3");
    EXPECT_EQ(support::NamedAtStart(), "");
    // Nothing named lost or not handed on, and no note left for the next start.
    EXPECT_EQ(Scalar("select count(*) from SysLog"), "0") << Scalar("select group_concat(Result, ' | ') from SysLog");
    EXPECT_FALSE(fs::exists(File(kCountNoteFile)));
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, ScreenHandOff,
                         ::testing::Values(Gap::ProgramEnd, Gap::StandByTime, Gap::CountKey, Gap::Exit, Gap::Signal,
                                           Gap::DisplayLost, Gap::SecondCount),
                         [](const ::testing::TestParamInfo<Gap>& info) {
                           switch (info.param) {
                             case Gap::ProgramEnd: return std::string("ProgramEnd");
                             case Gap::StandByTime: return std::string("StandByTime");
                             case Gap::CountKey: return std::string("CountKey");
                             case Gap::Exit: return std::string("Exit");
                             case Gap::Signal: return std::string("Signal");
                             case Gap::DisplayLost: return std::string("DisplayLost");
                             case Gap::SecondCount: return std::string("SecondCount");
                           }
                           return std::string("Other");
                         });

}  // namespace

namespace {

using ScreenNoteDisk = CountedSampleTest;

// The program's disk does not answer when the count key is pressed (no save runs): the count's
// note waits for it off the screen's thread, and the count starts at the press. Once the disk
// answers the note is written and, with the stored result, removed.
TEST_F(ScreenNoteDisk, AKeyPressedWhileTheNotesDiskDoesNotAnswerStartsTheCountAtOnce) {
  Sql("delete from Person");
  CSampleTest screen(nullptr);
  bool held = false, started = false, counted = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            const size_t from = sim.ReceivedCount();
                            {
                              support::HeldIo disk([](sys::IoOp, const std::string& path) {
                                return path.find(kCountNoteFile) != std::string::npos;
                              });
                              sim.PressCountKey();
                              held = disk.WaitHeld(30);
                              if (!held) return;
                              // The start goes out while the note's write is held.
                              started = s.RunUntil([&] { return ReceivedSince(from, "AA 01"); }, 10000);
                            }
                            counted = s.RunUntil(
                                [&] { return screen.hasResult() > 0 && !screen.saving() && screen.ready(); }, 20000);
                            screen.WaitForCountNote();
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(held);
  EXPECT_TRUE(started) << "the count's start waited for the note's disk";
  EXPECT_TRUE(counted);
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1'"), "1");
  EXPECT_FALSE(fs::exists(File(kCountNoteFile)));
}

}  // namespace

namespace {

using ScreenStoreHeld = HandOffTest;

// Another program holds the store (a backup tool, a second program: its write lock for longer
// than the engine's busy time-out) while sample 2 is saved. The save is not given up: the screen's
// first notice says that the store is in use by another program (what holds the save is known as
// soon as the engine meets the lock, not only when its busy time-out has passed; never that the
// disk does not answer), and it stays while the store refuses try after try (each told by it,
// none as a change not saved); once the other lets go the row is stored, sent and printed.
TEST_F(ScreenStoreHeld, ACountedSampleWaitsForAStoreHeldByAnotherProgram) {
  db::Connection other;
  ASSERT_TRUE(other.Open(DatabasePath()));
  CSampleTest screen(nullptr);
  bool savingWhileHeld = false, knownHeld = false, refusedBefore = true, firstTold = false, busyTold = false;
  bool notSavedShown = true, triesRefused = false, savedAfter = false;
  std::string first, message;
  std::vector<std::string> otherWords;
  const int lang = AppSettings.LanguageIndex;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            ASSERT_TRUE(CountOne(s, screen));
                            // Sample 1's deliveries reach their outcomes before the other program
                            // takes the store: their records would wait on its hold too, ahead of
                            // sample 2's save, and their refused tries are not the row's.
                            ASSERT_TRUE(s.RunUntil(
                                [&] {
                                  return Scalar("select count(*) from ResultDelivery where SampleNo='1' and "
                                                "Lis in (0,3,4) and Print in (0,3,4)") == "1";
                                },
                                30000));
                            ASSERT_TRUE(other.Begin());
                            ClearRecentDbErrors();
                            sim.PressCountKey();
                            // Watched from the save's start: the screen's readiness may come later
                            // than the engine's busy time-out on a loaded machine.
                            const bool saveStarted = s.RunUntil([&] { return screen.saving(); }, 10000);
                            // The engine meets the other's lock (real time); the store refuses the
                            // row only after its busy time-out, long after that.
                            for (int i = 0; i < 3000 && !knownHeld && screen.saving(); ++i) {
                              refusedBefore = !RecentDbErrors().empty();
                              knownHeld = screen.saveWaitsForStore();
                              if (!knownHeld) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                            }
                            savingWhileHeld =
                                saveStarted && s.RunUntil([&] { return screen.saving() && screen.ready(); }, 10000);
                            // The save's notice is due.
                            s.Advance(kResultSaveTellMs + 100);
                            firstTold = s.RunUntil([&] { return !s.Text(IDC_MESSAGE).empty(); }, 5000);
                            first = s.Text(IDC_MESSAGE);
                            busyTold = first == StoreBusySaveText("2", lang);
                            // Two tries refused by the store (real time), the program clock going
                            // on: the line says the store is busy throughout.
                            for (int i = 0; i < 300 && !triesRefused && screen.saving(); ++i) {
                              s.Advance(1000);
                              s.RunUntil([] { return false; }, 100);
                              const std::string line = s.Text(IDC_MESSAGE);
                              if (line != StoreBusySaveText("2", lang) &&
                                  std::find(otherWords.begin(), otherWords.end(), line) == otherWords.end())
                                otherWords.push_back(line);
                              triesRefused = RecentDbErrors().size() >= 2;
                            }
                            message = s.Text(IDC_MESSAGE);
                            notSavedShown = message.find(NotSavedText(lang)) != std::string::npos;
                            other.Rollback();
                            savedAfter = s.RunUntil([&] { return !screen.saving(); }, 30000);
                            s.RunUntil([&] { return !screen.reportPrinting(); }, 30000);
                            Leave(s, screen);
                          }));
  other.Close();
  EXPECT_TRUE(savingWhileHeld);
  EXPECT_TRUE(knownHeld);
  EXPECT_FALSE(refusedBefore) << "the store was known held only after the engine refused the row";
  EXPECT_TRUE(firstTold);
  EXPECT_TRUE(busyTold) << first;
  EXPECT_TRUE(triesRefused);
  EXPECT_TRUE(otherWords.empty()) << otherWords.front();
  EXPECT_FALSE(notSavedShown) << message;
  EXPECT_TRUE(savedAfter);
  ASSERT_TRUE(FinishPrintJobs(30000));
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo in ('1','2') and TestDate='" + Today() + "'"), "2");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"1", "2"}));
  const std::string paper = paper_.Bytes();
  EXPECT_EQ(Count(paper, NumberRow(1)), 1u);
  EXPECT_EQ(Count(paper, NumberRow(2)), 1u);
  // Nothing named lost in the system log.
  EXPECT_EQ(Scalar("select count(*) from SysLog"), "0") << Scalar("select group_concat(Result, ' | ') from SysLog");
}

}  // namespace
