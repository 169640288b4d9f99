// A counted sample's save held by a disk that does not answer, on the test screen over the board
// simulator: the screen stays live while the save waits (it paints, its clock runs, it takes the
// board's end of test, it refuses and tells a count key press and the buttons), tells at the
// save's deadline that the program's disk does not answer and which sample is being saved, and
// once the disk answers stores the row and the raw record once, takes the notice back and counts
// the next sample. A fault stop's leave waits for the save, and for the boxes posted meanwhile.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/reagent.h"
#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "counted_sample.h"
#include "measurement/count_note.h"
#include "measurement/count_waits.h"
#include "measurement/patient/profile_flags.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "tests/support/held_io.h"

using namespace measurement;
namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The Person columns in table order, and the screen row (display order) each value column shows.
const char* const kValueColumns[20] = {"WBC", "LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP", "RBC",   "HGB",  "MCHC",
                                       "MCH", "MCV",  "RDWCV", "RDWSD", "HCT", "PLT",  "MPV",  "PDW", "PCT", "PLCR"};
const int kShownRow[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 11, 10, 14, 13, 9, 15, 16, 17, 18, 19};

class ScreenSaveStall : public CountedSampleTest {
 protected:
  // Whether the screen's thread takes a task within `ms` of real time. Asked without the test
  // driver, whose every step waits for that thread: a thread held by the disk would hold the
  // test with it instead of failing it.
  static bool ScreenThreadAnswers(int ms) {
    struct Answer {
      std::mutex mu;
      std::condition_variable cv;
      bool given = false;
    };
    auto answer = std::make_shared<Answer>();
    ui::PostToUiThread([answer] {
      std::lock_guard<std::mutex> g(answer->mu);
      answer->given = true;
      answer->cv.notify_all();
    });
    std::unique_lock<std::mutex> l(answer->mu);
    return answer->cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return answer->given; });
  }
  std::string Column(const std::string& column, const std::string& sampleNo) {
    return Scalar("select ifnull(" + column + ", '<null>') from Person where SampleNo='" + sampleNo + "'");
  }
  std::vector<std::string> Columns() {
    std::vector<std::string> names;
    const std::string all = Scalar("select group_concat(name, ',') from pragma_table_info('Person')");
    size_t from = 0;
    while (from <= all.size()) {
      const size_t comma = all.find(',', from);
      names.push_back(all.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    return names;
  }
  // A write to the store's log of writes: where a held disk holds a result's save.
  static bool StoreLogWrite(sys::IoOp op, const std::string& path) {
    return (op == sys::IoOp::Write || op == sys::IoOp::Sync) && EndsWith(path, "-wal");
  }
  // Presses the count key: true once its result's save is held at `disk`.
  bool PressIntoHeldSave(support::HeldIo& disk) {
    sim.PressCountKey();
    return disk.WaitHeld(30);
  }
  // The save still held, the board's end of test is taken and the board is ready again.
  static bool EndTakenWhileSaving(ui::TestDriver& s, CSampleTest& screen) {
    return s.RunUntil([&] { return screen.saving() && screen.cycle().state() == CycleState::Idle && screen.ready(); },
                      10000);
  }
  static std::string Bytes(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      std::fclose(f);
    }
    return out;
  }
};

// Sample 1 is counted and saved on a disk that answers; sample 2's save is held at the disk (at
// the store's log of writes, inside the store's lock, or at the raw record before it), and
// sample 3 is counted once the disk answers again. All three counts are of one blood with the
// simulator's noise off, so sample 2's row and raw record must be sample 1's, but for its number
// and time.
TEST_F(ScreenSaveStall, TheScreenStaysLiveAndTellsTheDiskWhileASaveIsHeld) {
  const struct {
    const char* name;
    support::HeldIo::Pick pick;
  } stalls[] = {
      {"the store's log of writes",
       [](sys::IoOp op, const std::string& path) {
         return (op == sys::IoOp::Write || op == sys::IoOp::Sync) && EndsWith(path, "-wal");
       }},
      {"the raw record", [](sys::IoOp op, const std::string& path) { return op == sys::IoOp::Write && EndsWith(path, "/TD.dat"); }},
  };
  for (const auto& stall : stalls) {
    SCOPED_TRACE(stall.name);
    // A fresh store for each stall, with the soak count on: the end of test writes it while the
    // save is held.
    Sql("delete from Person");
    Sql("delete from SysLog");
    Sql("update SysSetting set DormancyTime=0, IsOpenSoakTips=1, SetSoakTimes=1000, SetSoakDays=1000, "
        "SoakDaysStartDate='2026-1-5 8:0:0', DeviceTestTimes=0");
    fs::remove(File("TD.dat"));
    fs::remove(File("TDI.dat"));
    CSampleTest screen(nullptr);
    const int lang = AppSettings.LanguageIndex;
    bool held = false, savingWhileHeld = false, endTaken = false, noteKept = false, pendingHeld = false;
    bool exitOff = false, profileOff = false, printOff = false, modeOff = false, exitRefusedTold = false;
    bool keyRefusedTold = false, noStartSent = false, noticeEarly = true, noticeAtDeadline = false;
    bool clockRan = false, painted = false, savedAfter = false, noticeGone = false, nextCounted = false;
    std::string shown[20], marks[20], message;
    ASSERT_TRUE(d.RunScript(
        [&] { screen.DoModal(); },
        [&](ui::TestDriver& s) {
          ASSERT_TRUE(WaitReady(s, screen));
          s.Advance(3100);  // the first seconds of the screen
          ASSERT_TRUE(CountOne(s, screen));
          {
            support::HeldIo disk(stall.pick);
            sim.PressCountKey();
            held = disk.WaitHeld(30);
            ASSERT_TRUE(held);
            // The screen's thread is not the one held.
            const bool live = ScreenThreadAnswers(10000);
            if (!live) disk.Release();
            ASSERT_TRUE(live) << "the screen's thread waits on the disk";
            const int64_t heldAt = sys::Clock::TickMs();
            // The result is shown while its save waits; the board's end of test is taken.
            savingWhileHeld = s.RunUntil([&] { return screen.saving(); }, 3000);
            endTaken = s.RunUntil([&] { return screen.cycle().state() == CycleState::Idle && screen.ready(); }, 10000);
            for (int i = 0; i < 20; ++i) {
              shown[i] = s.Text(kValueIds[i]);
              marks[i] = s.Text(kMarkIds[i]);
            }
            screen.WaitForCountNote();  // written off the screen's thread
            noteKept = fs::exists(File(kCountNoteFile));
            // Nothing that would see the result unstored, or leave the screen before it is stored.
            exitOff = !s.Enabled(IDC_EXIT);
            profileOff = !s.Enabled(IDC_PROFILE);
            printOff = !s.Enabled(IDC_PRINT);
            modeOff = !s.Enabled(IDC_MODE);
            ForcePress(s, screen, IDC_EXIT);
            exitRefusedTold = s.RunUntil(
                [&] { return !screen.IsEnded() && s.Text(IDC_MESSAGE) == SavingRefusalText("2", false, lang); }, 3000);
            // A key press is refused and told at once; no count starts.
            const size_t from = sim.ReceivedCount();
            sim.PressCountKey();
            keyRefusedTold =
                s.RunUntil([&] { return s.Text(IDC_MESSAGE) == SavingRefusalText("2", true, lang); }, 5000);
            s.RunUntil([] { return false; }, 200);
            noStartSent = ReceivedTimes(from, "AA 01") == 0;
            // The save's deadline: told then, not before.
            const int64_t tell = RuleOf(StoreWait::ResultSave).tellAfterMs;
            s.Advance(heldAt + tell - 100 - sys::Clock::TickMs());
            noticeEarly = s.Text(IDC_MESSAGE).find(SaveOverdueText("2", lang)) != std::string::npos;
            s.Advance(200);
            message = s.Text(IDC_MESSAGE);
            noticeAtDeadline = message == SaveOverdueText("2", lang);
            // The patient screen still may not save: the end of test and the busy timer are over,
            // the save is not.
            pendingHeld = ResultPending == 1;
            // The clock of the status line runs and is painted.
            const std::string before = s.Text(IDC_DATE_TIME);
            const int inkBefore = InkIn(s, IDC_DATE_TIME);
            const draw::Bitmap pictureBefore = s.Screen();
            s.Advance(60000);
            clockRan = s.RunUntil([&] { return s.Text(IDC_DATE_TIME) != before; }, 3000);
            const draw::Bitmap pictureAfter = s.Screen();
            ui::Rect r;
            s.RunUntil([&] {
              r = s.Find(IDC_DATE_TIME)->GetWindowRect();
              return true;
            });
            for (int y = r.top; y < r.bottom && !painted; ++y)
              for (int x = r.left; x < r.right && !painted; ++x)
                painted = pictureBefore.GetPixel(x, y) != pictureAfter.GetPixel(x, y);
            EXPECT_GT(inkBefore, 0);
            const bool stillSaving = screen.saving();
            disk.Release();
            savedAfter = stillSaving && s.RunUntil([&] { return !screen.saving(); }, 20000);
          }
          noticeGone = s.RunUntil([&] { return s.Text(IDC_MESSAGE).empty(); }, 3000);
          nextCounted = CountOne(s, screen);
          Leave(s, screen);
        }));
    EXPECT_TRUE(savingWhileHeld);
    EXPECT_TRUE(endTaken);
    EXPECT_TRUE(noteKept) << "the count's note must stay until its row is stored";
    EXPECT_TRUE(exitOff);
    EXPECT_TRUE(profileOff);
    EXPECT_TRUE(printOff);
    EXPECT_TRUE(modeOff);
    EXPECT_TRUE(exitRefusedTold);
    EXPECT_TRUE(keyRefusedTold);
    EXPECT_TRUE(noStartSent);
    EXPECT_FALSE(noticeEarly);
    EXPECT_TRUE(noticeAtDeadline) << message;
    EXPECT_TRUE(pendingHeld);
    EXPECT_TRUE(clockRan);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(savedAfter);
    EXPECT_TRUE(noticeGone);
    EXPECT_TRUE(nextCounted);
    EXPECT_TRUE(screen.IsEnded());

    // Each sample stored once; sample 2's row is sample 1's but for its number and time, and holds
    // what the screen showed.
    EXPECT_EQ(Scalar("select count(*) from Person"), "3");
    EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='2' and TestDate='" + Today() + "'"), "1");
    for (const std::string& c : Columns()) {
      SCOPED_TRACE(c);
      if (c == "SampleNo" || c == "TestTime") continue;
      EXPECT_EQ(Column(c, "2"), Column(c, "1"));
    }
    EXPECT_EQ(Column("SampleNo", "2"), "2");
    EXPECT_EQ(Column("TestDate", "2"), Today());
    EXPECT_EQ(Column("BloodType", "2"), "Whole blood");
    EXPECT_EQ(Column("ReferValue", "2"), "General");
    for (const char* c : {"Name", "Sex", "AgeUnit", "MedicalNo", "BedNo", "Dept", "Sender", "Scrutator", "Checker"})
      EXPECT_EQ(Column(c, "2"), "") << c;
    EXPECT_EQ(Column("Age", "2"), "0");
    EXPECT_EQ(Column("CountInputs", "2"), "<null>");
    EXPECT_GE(Column("TestTime", "2"), Column("TestTime", "1"));
    for (int t = 0; t < 20; ++t) {
      const int i = kShownRow[t];
      EXPECT_EQ(Column(kValueColumns[t], "2"), marks[i].empty() ? shown[i] : shown[i] + " " + marks[i])
          << kValueColumns[t];
    }
    // The soak count of each end of test, the one taken while the save was held included.
    EXPECT_EQ(Scalar("select DeviceTestTimes from SysSetting"), "3");
    // The raw records: one per sample in the order counted, sample 2's the same as sample 1's.
    const std::string index = Bytes(File("TDI.dat")), data = Bytes(File("TD.dat"));
    ASSERT_EQ(index.size(), 3u * 32u);
    ASSERT_EQ(data.size(), 3u * 2560u);
    const std::string day = Today().substr(0, 4) + Today().substr(5, 2) + Today().substr(8, 2);
    EXPECT_EQ(index.substr(32, 32), day + " 2" + std::string(22, '\0'));
    EXPECT_EQ(data.substr(2560, 2560), data.substr(0, 2560));
    // The sample saved late has no note left and no lost-count row.
    screen.WaitForCountNote();
    EXPECT_FALSE(fs::exists(File(kCountNoteFile)));
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result like '%not counted%'"), "0");
  }
}


// The writes the screen held behind a save (the end of test's soak count and its reagent
// booking) are made once the save has ended. When another thread's write then holds the store
// on a disk that stopped answering, the screen's thread gives them up after one wait of its
// limit, not one wait for each: the screen comes back within a few seconds.
TEST_F(ScreenSaveStall, TheWritesHeldBehindASaveWaitForTheStoreOnceTogether) {
  Sql("update SysSetting set DormancyTime=0, IsOpenSoakTips=1, SetSoakTimes=1000, SetSoakDays=1000, "
      "SoakDaysStartDate='2026-1-5 8:0:0', DeviceTestTimes=0");
  // X-B QC off: the save writes nothing after its row.
  Sql("delete from XBQCSet");
  analyzer::Reagents().SetStore(&analyzer::DataStoreReagentStore());
  CSampleTest screen(nullptr);
  // Another thread's write in progress, holding the writers' lock until the test lets it go.
  std::mutex mu;
  std::condition_variable cv;
  bool take = false, taken = false, letGo = false;
  std::thread other([&] {
    std::unique_lock<std::mutex> l(mu);
    cv.wait(l, [&] { return take; });
    DbLock().lock();
    taken = true;
    cv.notify_all();
    cv.wait(l, [&] { return letGo; });
    DbLock().unlock();
  });
  auto release = [&] {
    std::lock_guard<std::mutex> l(mu);
    take = letGo = true;
    cv.notify_all();
  };
  bool held = false, endTaken = false, stored = false, answered = false, savedAfter = false, shownOnScreen = false;
  std::string message;
  std::ptrdiff_t refused = -1;
  ClearRecentDbErrors();
  ASSERT_TRUE(d.RunScript(
      [&] { screen.DoModal(); },
      [&](ui::TestDriver& s) {
        ASSERT_TRUE(WaitReady(s, screen));
        s.Advance(3100);
        {
          support::HeldIo disk([](sys::IoOp op, const std::string& path) {
            return (op == sys::IoOp::Write || op == sys::IoOp::Sync) && EndsWith(path, "-wal");
          });
          sim.PressCountKey();
          held = disk.WaitHeld(30);
          if (!held) return;
          // The end of test comes while the save is held: its writes are held behind it.
          endTaken = s.RunUntil([&] { return screen.saving() && screen.cycle().state() == CycleState::Idle && screen.ready(); },
                                10000);
          // On the screen's thread, before it takes the save's end: the disk answers the save,
          // and once its row is stored the other thread takes the writers' lock.
          s.RunUntil([&] {
            disk.Release();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!(stored = Scalar("select count(*) from Person where SampleNo='1'") == "1") &&
                   std::chrono::steady_clock::now() < until)
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::unique_lock<std::mutex> l(mu);
            take = true;
            cv.notify_all();
            cv.wait_for(l, std::chrono::seconds(30), [&] { return taken; });
            return true;
          });
        }
        // The screen takes the save's end and writes what it held: one wait of the screen's
        // limit, given up and told once, where a wait for each held write tells each. Once the
        // first refusal is told the screen's thread is asked to answer: it does when it is done
        // with what it held, so the refusals counted then are all it made.
        const auto refusals = [] {
          const std::vector<std::string> told = RecentDbErrors();
          return std::count(told.begin(), told.end(), StoreNotAnsweringText());
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (refusals() == 0 && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        answered = ScreenThreadAnswers(30000);
        refused = refusals();
        release();
        savedAfter = s.RunUntil([&] { return !screen.saving(); }, 20000);
        // The writes given up are told where the operator looks, not only in the debug log.
        const std::string told = HeldWritesRefusedText(StoreNotAnsweringText(), AppSettings.LanguageIndex);
        shownOnScreen = s.RunUntil([&] { return s.Text(IDC_MESSAGE).find(told) != std::string::npos; }, 3000);
        message = s.Text(IDC_MESSAGE);
        Leave(s, screen);
      }));
  release();
  other.join();
  analyzer::Reagents().SetStore(nullptr);
  EXPECT_TRUE(held);
  EXPECT_TRUE(endTaken);
  EXPECT_TRUE(stored);
  EXPECT_TRUE(answered);
  EXPECT_EQ(refused, 1) << "the screen's thread waited once for each held write";
  EXPECT_TRUE(savedAfter);
  EXPECT_TRUE(shownOnScreen) << message;
}

// The buttons while a count's save is held: they come from the one rule of the screen's state,
// and that rule keeps each of them off while the result is unstored (the board ready again after
// the end of test, the state in which all would otherwise be on); once the save has ended they
// are on again as the rule says, ReTest and Print among them.
TEST_F(ScreenSaveStall, TheButtonsStayAsTheStateSaysWhileASaveIsHeld) {
  const int ids[] = {IDC_MODE, IDC_RETEST, IDC_DILUENT, IDC_PROFILE, IDC_PRINT, IDC_SERVICE, IDC_EXIT};
  const char* const names[] = {"Mode", "ReTest", "Diluent", "Profile", "Print", "Service", "Exit"};
  const auto ruleOf = [](const TestScreenButtons& b) {
    return std::vector<bool>{b.mode, b.retest, b.diluent, b.profile, b.print, b.service, b.exit};
  };
  CSampleTest screen(nullptr);
  std::vector<bool> shownHeld, ruleHeld, shownAfter, ruleAfter;
  bool saving = false, saved = false;
  ASSERT_TRUE(d.RunScript(
      [&] { screen.DoModal(); },
      [&](ui::TestDriver& s) {
        ASSERT_TRUE(WaitReady(s, screen));
        s.Advance(3100);  // the first seconds of the screen
        const auto read = [&](std::vector<bool>& shown, std::vector<bool>& rule) {
          s.RunUntil([&] {
            rule = ruleOf(screen.Buttons());
            return true;
          });
          shown.clear();
          for (int id : ids) shown.push_back(s.Enabled(id));
        };
        {
          support::HeldIo disk(StoreLogWrite);
          ASSERT_TRUE(PressIntoHeldSave(disk));
          saving = EndTakenWhileSaving(s, screen);
          s.RunUntil([] { return false; }, 200);
          read(shownHeld, ruleHeld);
          disk.Release();
          saved = s.RunUntil([&] { return !screen.saving(); }, 20000);
        }
        s.RunUntil([] { return false; }, 200);
        read(shownAfter, ruleAfter);
        Leave(s, screen);
      }));
  EXPECT_TRUE(saving);
  EXPECT_TRUE(saved);
  ASSERT_EQ(shownHeld.size(), 7u);
  ASSERT_EQ(shownAfter.size(), 7u);
  const std::vector<bool> afterByHand = {true, true, false, true, true, true, true};  // no diluent screen
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_FALSE(ruleHeld[i]);
    EXPECT_EQ(shownHeld[i], ruleHeld[i]);
    EXPECT_EQ(ruleAfter[i], afterByHand[i]);
    EXPECT_EQ(shownAfter[i], ruleAfter[i]);
  }
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1' and WBC is not null"), "1");
  EXPECT_TRUE(screen.IsEnded());
}

// A fault that closes the screen comes while a counted sample's save is held: once its box is
// answered and the board has answered its reset, the screen's leave waits for the save. A box
// another fault report posts meanwhile is read before the screen goes: the save's end, coming
// while that box stands, leaves nothing; its answer does.
TEST_F(ScreenSaveStall, AFaultStopsLeaveThatWaitsForTheSaveWaitsForABoxPostedMeanwhile) {
  CSampleTest screen(nullptr);
  std::string first, second;
  bool saving = false, waitsForSave = false, saved = false, left = false;
  size_t from = 0, leavesUnderBox = 99;
  ASSERT_TRUE(d.RunScript(
      [&] { screen.DoModal(); },
      [&](ui::TestDriver& s) {
        ASSERT_TRUE(WaitReady(s, screen));
        s.Advance(3100);  // the first seconds of the screen
        {
          support::HeldIo disk(StoreLogWrite);
          ASSERT_TRUE(PressIntoHeldSave(disk));
          saving = EndTakenWhileSaving(s, screen);
          from = sim.ReceivedCount();
          sim.SendRaw(Frame(0xDD, 0x61));
          ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000));
          first = s.MessageBoxText();
          ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(from, "AA FF") && !screen.cycle().resetAwaited(); }, 5000));
          s.AnswerMessageBox(ui::IDOK);
          s.RunUntil([] { return false; }, 200);
          waitsForSave = screen.saving() && ReceivedTimes(from, "AA 91") == 0;
          sim.SendRaw(Frame(0xDD, 0x01, {0x02}));
          ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000));
          second = s.MessageBoxText();
          disk.Release();
          saved = s.RunUntil([&] { return !screen.saving(); }, 20000);
        }
        s.RunUntil([] { return false; }, 200);
        leavesUnderBox = ReceivedTimes(from, "AA 91");
        s.AnswerMessageBox(ui::IDOK);
        ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(from, "AA 91"); }, 5000));
        s.Advance(1600);
        left = s.RunUntil([&] { return screen.IsEnded(); }, 5000);
      }));
  EXPECT_TRUE(saving);
  EXPECT_EQ(first, "Carriage detection error!");
  EXPECT_TRUE(waitsForSave);
  EXPECT_EQ(second, "Liquid syringe abnormal!");
  EXPECT_TRUE(saved);
  EXPECT_EQ(leavesUnderBox, 0u);
  EXPECT_TRUE(left);
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1' and WBC is not null"), "1");
}

}  // namespace
