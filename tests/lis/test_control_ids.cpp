// Message control ids over restarts of the program: the date's eight digits and the day's counter,
// never the same id twice (not after a restart, not after a power cut while the counter is kept,
// not after the date was set back), and a new day counts from 1 again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lis/control_counter.h"
#include "lis/hl7_messages.h"
#include "lis/hl7_model.h"
#include "lis/lis_send.h"
#include "core/lis_link_state.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug_output.h"
#include "tests/support/held_io.h"
#include "tests/support/io_faults.h"
#include "tests/support/power_cut.h"
#include "tests/support/program_folder.h"

namespace H = HEALTH_LEVEL_7;

namespace {

class ControlIds : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 11, 9, 0, 0, 0, 5});
    H::ReloadControlCounter();
  }
  void TearDown() override {
    H::ReloadControlCounter();
    sys::Clock::UseReal();
  }
  std::string Kept() const { return support::FileBytes(folder_.file(H::kControlCounterFile)); }
  // Messages sent at the given moments (after a restart where one is asked for): each gets the
  // id written down for it, and none is given twice.
  struct Step {
    const char* step;
    bool restart;
    sys::LocalTime when;
    std::vector<std::string> ids;
  };
  void Walk(const std::vector<Step>& steps) {
    std::set<std::string> seen;
    for (const Step& s : steps) {
      SCOPED_TRACE(s.step);
      sys::Clock::SetManualLocalTime(s.when);
      if (s.restart) H::ReloadControlCounter();
      for (const std::string& want : s.ids) {
        const lis::LisMessage m = lis::BuildOrderQuery("5");
        EXPECT_EQ(m.controlId, want);
        EXPECT_FALSE(m.bytes.empty());
        EXPECT_TRUE(seen.insert(m.controlId).second) << m.controlId << " given twice";
      }
    }
  }
  // The program folder while the test runs.
  support::ScratchProgramFolder folder_{"quorvex_control_ids_", false};
  const std::string dir_ = folder_.folder();
};

// Three runs of the program on one day and a fourth the next day, each run sending a few
// messages: the ids follow one another across the restarts and start again at 1 on the new day.
TEST_F(ControlIds, UniqueOverRestartsAndANewDayStartsAgain) {
  const std::vector<Step> steps = {
      {"first run", false, {2026, 12, 11, 9, 0, 0, 0, 5}, {"202612111", "202612112", "202612113"}},
      {"restart", true, {2026, 12, 11, 13, 0, 0, 0, 5}, {"202612114", "202612115"}},
      {"restart", true, {2026, 12, 11, 17, 0, 0, 0, 5}, {"202612116"}},
      {"midnight passes while running", false, {2026, 12, 12, 0, 0, 1, 0, 6}, {"202612121", "202612122"}},
      {"restart the next day", true, {2026, 12, 12, 8, 0, 0, 0, 6}, {"202612123"}},
      {"restart two days on", true, {2026, 12, 14, 8, 0, 0, 0, 1}, {"202612141"}},
  };
  Walk(steps);
  // Every day counted is kept, the newest first.
  EXPECT_EQ(Kept(), "20261214 1\n20261212 3\n20261211 6\nhighest 6\n");
}

// A PC clock set ahead and then corrected (while running and across restarts): the ids of a day
// go on from that day's last one, whichever day was counted in between.
TEST_F(ControlIds, ADateSetBackGoesOnFromThatDaysLastId) {
  const std::vector<Step> steps = {
      {"first run", false, {2026, 12, 11, 9, 0, 0, 0, 5}, {"202612111", "202612112", "202612113"}},
      {"the clock set nine days ahead while running", false, {2026, 12, 20, 9, 5, 0, 0, 0}, {"202612201", "202612202"}},
      {"restart with the clock ahead", true, {2026, 12, 20, 10, 0, 0, 0, 0}, {"202612203"}},
      {"the clock set right while running", false, {2026, 12, 11, 10, 2, 0, 0, 5}, {"202612114", "202612115"}},
      {"restart on the day set right", true, {2026, 12, 11, 11, 0, 0, 0, 5}, {"202612116"}},
      {"the next day", true, {2026, 12, 12, 8, 0, 0, 0, 6}, {"202612121"}},
      {"the day the clock was set to comes", true, {2026, 12, 20, 8, 0, 0, 0, 0}, {"202612204", "202612205"}},
      {"back once more, to a day never counted", false, {2026, 12, 15, 8, 0, 0, 0, 2}, {"202612151"}},
  };
  Walk(steps);
}

// The file an earlier version kept (one line: its day and counter) is read: that day goes on.
TEST_F(ControlIds, TheOneDayFileOfAnEarlierVersionIsRead) {
  folder_.write(H::kControlCounterFile, "20261211 4\n");
  H::ReloadControlCounter();
  EXPECT_EQ(H::MakeControlId(), "202612115");
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 10, 9, 0, 0, 0, 4});
  EXPECT_EQ(H::MakeControlId(), "202612101");
  EXPECT_EQ(Kept(), "20261211 5\n20261210 1\nhighest 5\n");
}

// A counter file cut short, emptied or filled with garbage (a disk fault, a hand edit), with its
// copy whole or damaged too: no id is given twice, over restarts, a date set back and a new day,
// and the log says which file was found damaged, once.
TEST_F(ControlIds, ADamagedCounterFileNeverRepeatsAnId) {
  const char raw[] = "\x13\xfe\x00 ~{garbage}~ 20261211 x\n\xff highest -4\n";
  const std::string garbage(raw, sizeof raw - 1);
  const std::string whole = "=";  // the file left as the program wrote it
  // The copy whole: the ids go on from it as if nothing happened. Neither whole: from the floor
  // of the clock at 10:00:00, 1000000000 + 36000 s x 10000 = 1360000000, every day up to the
  // 11th going on past it (the 10th, set back to, as well); the 12th was never counted.
  const std::vector<std::string> fromCopy = {"202612114", "202612115", "202612103", "202612121"};
  const std::vector<std::string> fromClock = {"202612111360000000", "202612111360000001", "202612101360000002",
                                              "202612121"};
  struct Case {
    const char* name;
    std::optional<std::string> file;  // what stands in the counter file (none: removed)
    std::optional<std::string> copy;  // the same for its copy
    std::string damaged;  // the file the log line names
    const std::vector<std::string>& ids;
  } cases[] = {
      {"the file cut to 5 bytes", "20261", whole, "LisControlCounter.txt is damaged", fromCopy},
      {"the file filled with garbage", garbage, whole, "LisControlCounter.txt is damaged", fromCopy},
      {"the file emptied", "", whole, "LisControlCounter.txt is empty", fromCopy},
      {"the file removed", std::nullopt, whole, "LisControlCounter.txt is missing", fromCopy},
      {"the copy filled with garbage", whole, garbage, "LisControlCounterCopy.txt is damaged", fromCopy},
      {"both cut to 5 bytes", "20261", "20261", "LisControlCounter.txt is damaged", fromClock},
      {"the file garbage, the copy emptied", garbage, "", "LisControlCounter.txt is damaged", fromClock},
      // Cut at a line's end, the file looks like the one line an earlier version kept.
      {"the file cut after its first line, the copy emptied", "20261211 3\n", "",
       "LisControlCounter.txt is damaged", fromClock},
      {"the file emptied where no copy was kept", "", std::nullopt, "LisControlCounter.txt is empty", fromClock},
  };
  std::vector<std::string> log;
  sys::SetDebugOutputCapture([&](const std::string& line) {
    if (line.find("LIS control ids") != std::string::npos) log.push_back(line);
  });
  struct Uncapture {
    ~Uncapture() { sys::SetDebugOutputCapture(nullptr); }
  } uncapture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ + H::kControlCounterFile);
    std::filesystem::remove(dir_ + H::kControlCounterCopyFile);
    log.clear();
    std::set<std::string> seen;
    const auto send = [&](const sys::LocalTime& when, bool restart) {
      sys::Clock::SetManualLocalTime(when);
      if (restart) H::ReloadControlCounter();
      const lis::LisMessage m = lis::BuildOrderQuery("5");
      EXPECT_FALSE(m.bytes.empty());
      EXPECT_TRUE(seen.insert(m.controlId).second) << m.controlId << " given twice";
      return m.controlId;
    };
    // Two runs before the damage: 202612101, 202612102, then 202612111 to 202612113.
    H::ReloadControlCounter();
    send({2026, 12, 10, 9, 0, 0, 0, 4}, true);
    send({2026, 12, 10, 9, 1, 0, 0, 4}, false);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(send({2026, 12, 11, 9, 0, i, 0, 5}, i == 0), "20261211" + std::to_string(i + 1));
    for (const auto& [name, what] : {std::pair{H::kControlCounterFile, c.file}, std::pair{H::kControlCounterCopyFile, c.copy}}) {
      if (!what) std::filesystem::remove(dir_ + name);
      else if (*what != whole) folder_.write(name, *what);
    }
    ASSERT_TRUE(log.empty());
    // The run after the damage, a run on the day set back to, and one on the next day.
    std::vector<std::string> ids;
    ids.push_back(send({2026, 12, 11, 10, 0, 0, 0, 5}, true));
    ids.push_back(send({2026, 12, 11, 10, 0, 1, 0, 5}, false));
    ids.push_back(send({2026, 12, 10, 11, 0, 0, 0, 4}, true));
    ids.push_back(send({2026, 12, 12, 8, 0, 0, 0, 6}, true));
    EXPECT_EQ(ids, c.ids);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(c.damaged), std::string::npos) << log[0];
  }
}

// What makes a kept book whole, and what shows it cut or damaged.
// While an id is being written down and its disk does not answer, what a screen reads or sets of
// the messages' state answers at once: the separators, why an id could not be kept, the last id,
// the sending facility. The id is given once the disk answers.
TEST_F(ControlIds, TheMessagesStateAnswersWhileAnIdWaitsOnItsDisk) {
  std::string id;
  char field = 0;
  std::string problem;
  {
    support::HeldIo held([](sys::IoOp op, const std::string& path) {
      return op == sys::IoOp::Sync && path.find(H::kControlCounterFile) != std::string::npos;
    });
    std::thread sender([&] { id = lis::BuildOrderQuery("5").controlId; });
    EXPECT_TRUE(held.WaitHeld());
    EXPECT_TRUE(held.EndsWhileHeld([&] {
      field = H::GetSeparators().field;
      problem = H::ControlIdProblem();
      H::GetLastControlId();
      H::SetSendingFacility("Zyfer");
    }));
    sender.join();
  }
  EXPECT_EQ(field, '|');
  EXPECT_EQ(problem, "");
  EXPECT_EQ(id, "202612111");
  EXPECT_EQ(H::GetLastControlId(), "202612111");
}

TEST(ControlCounterBook, AWholeBookIsToldFromADamagedOne) {
  const std::string book = "20261214 1\n20261212 3\nhighest 6\nfloor 20251101\n";
  struct Case {
    const char* name;
    std::string text;
    bool whole;               // read as whole beside a copy
    bool wholeWithoutCopy;    // where no copy was ever kept
  } cases[] = {
      {"the book as written", book, true, true},
      {"without days dropped", "20261214 1\nhighest 1\n", true, true},
      {"the one line of an earlier version", "20261211 4\n", false, true},
      {"empty", "", false, false},
      {"cut inside a line", book.substr(0, 15), false, false},
      {"cut at a line's end", book.substr(0, 22), false, false},
      {"cut after the first line", "20261214 1\n", false, true},
      {"cut before the last line end", book.substr(0, book.size() - 1), false, false},
      {"highest below a day's counter", "20261214 9\nhighest 6\n", false, false},
      {"two highest lines", "20261214 1\nhighest 6\nhighest 7\n", false, false},
      {"a counter with a leading zero", "20261214 01\nhighest 6\n", false, false},
      {"a counter past the limit", "20261214 2000000000\nhighest 2000000000\n", false, false},
      {"a day of seven digits", "2026121 1\nhighest 6\n", false, false},
      {"bytes of no text", std::string("\0\0\0\0\n", 5), false, false},
      {"a line of another kind", "20261214 1\nhighest 6\nmore 3\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(H::ControlCountersWhole(c.text, false), c.whole);
    EXPECT_EQ(H::ControlCountersWhole(c.text, true), c.wholeWithoutCopy);
  }
  // What the book writes is whole.
  H::ControlCounterBook written;
  H::NextControlCounter(written, "20261211");
  EXPECT_TRUE(H::ControlCountersWhole(H::ControlCountersText(written), false));
}

// The book keeps its newest days; a day older than every one kept may have been counted with
// any counter given so far, so it goes on past the highest.
TEST(ControlCounterBook, DaysBeyondTheKeptOnesGoOnPastTheHighestCounter) {
  H::ControlCounterBook book;
  // Days counted from 2026-01-01 onward, the first of them seven times (the highest counter).
  std::vector<std::string> days;
  for (int y = 2026; days.size() < H::kControlCounterDays + 2; ++y)
    for (int m = 1; m <= 12 && days.size() < H::kControlCounterDays + 2; ++m)
      for (int d = 1; d <= 28 && days.size() < H::kControlCounterDays + 2; ++d) {
        char day[16];
        std::snprintf(day, sizeof day, "%04d%02d%02d", y, m, d);
        days.push_back(day);
      }
  for (int i = 0; i < 7; ++i) EXPECT_EQ(H::NextControlCounter(book, days[0]), i + 1);
  for (size_t i = 1; i < days.size(); ++i) EXPECT_EQ(H::NextControlCounter(book, days[i]), 1) << days[i];
  // Two days dropped: the oldest kept is the third.
  EXPECT_EQ(book.days.size(), H::kControlCounterDays);
  EXPECT_EQ(book.floor, days[2]);
  EXPECT_EQ(H::NextControlCounter(book, days[0]), 8);  // counted up to 7 once
  EXPECT_EQ(H::NextControlCounter(book, days[1]), 9);
  EXPECT_EQ(H::NextControlCounter(book, "20251231"), 10);
  // A kept day goes on; a day since the oldest kept that was never counted starts at 1 (and
  // the oldest then goes).
  EXPECT_EQ(H::NextControlCounter(book, days[2]), 2);
  EXPECT_EQ(H::NextControlCounter(book, "20260130"), 1);
  EXPECT_EQ(book.floor, days[3]);
  // What is written reads back as the same book.
  const H::ControlCounterBook read = H::ParseControlCounters(H::ControlCountersText(book));
  EXPECT_EQ(read.days, book.days);
  EXPECT_EQ(read.highest, 10);
  EXPECT_EQ(read.floor, book.floor);
}

// The counter is kept before the message goes out: with the power cut at any step of keeping
// it, an id that was handed out is never handed out again after the restart (a number may be
// skipped), and an id whose counter did not reach the disk is not handed out at all.
TEST_F(ControlIds, APowerCutNeverRepeatsAnId) {
  std::vector<std::string> given;
  support::EachPowerCut(
      {dir_},
      [&] {
        std::FILE* f = std::fopen((dir_ + H::kControlCounterFile).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("20261211 4\n", f);
        std::fclose(f);
        std::filesystem::remove(dir_ + H::kControlCounterCopyFile);  // none kept yet
        ::sync();
        H::ReloadControlCounter();
        given.clear();
      },
      [&] {
        const lis::LisMessage m = lis::BuildOrderQuery("5");
        if (!m.controlId.empty()) given.push_back(m.controlId);
        EXPECT_EQ(m.bytes.empty(), m.controlId.empty());
        return !m.bytes.empty();
      },
      [&](const std::string& where, bool saidOk) {
        const std::vector<std::string> want = saidOk ? std::vector<std::string>{"202612115"} : std::vector<std::string>{};
        EXPECT_EQ(given, want) << where;
        H::ReloadControlCounter();  // the next start
        const std::string next = H::MakeControlId();
        EXPECT_TRUE(next == "202612115" || next == "202612116") << where << ": " << next;
        for (const std::string& g : given) EXPECT_NE(next, g) << where;
      });
}

// A disk that refuses the counter: no id (and no message) while it does, and after it the ids
// go on past every number that was counted, in this run and after a restart.
TEST_F(ControlIds, ACounterTheDiskRefusedIsNotGiven) {
  ASSERT_EQ(H::MakeControlId(), "202612111");
  {
    support::IoFaults faults;
    faults.Add({sys::IoOp::Sync, H::kControlCounterFile, 1, support::IoFaults::Error(EIO), -1});
    const lis::LisMessage m = lis::BuildOrderQuery("5");
    EXPECT_TRUE(m.bytes.empty());
    EXPECT_TRUE(m.controlId.empty());
  }
  EXPECT_EQ(H::MakeControlId(), "202612113");
  H::ReloadControlCounter();
  EXPECT_EQ(H::MakeControlId(), "202612114");
}

// Both counter files whole but older than ids already sent (the program folder put back to an
// older copy by hand): the ids go on past the last one sent, never below it; without a record of
// what was sent (an earlier version) the book is read as before.
TEST_F(ControlIds, IdsNeverGoBelowOneAlreadySent) {
  const auto send = [] {
    const std::string id = H::MakeControlId();
    H::NoteControlIdSent(id);
    return id;
  };
  ASSERT_EQ(send(), "202612111");
  ASSERT_EQ(send(), "202612112");
  const std::string olderBook = Kept(), olderCopy = support::FileBytes(folder_.file(H::kControlCounterCopyFile));
  ASSERT_EQ(olderBook, "20261211 2\nhighest 2\n");
  ASSERT_EQ(send(), "202612113");
  ASSERT_EQ(send(), "202612114");
  ASSERT_EQ(send(), "202612115");
  // A message whose id was made but that never went out is not in the record.
  ASSERT_EQ(H::MakeControlId(), "202612116");
  folder_.write(H::kControlCounterFile, olderBook);
  folder_.write(H::kControlCounterCopyFile, olderCopy);
  H::ReloadControlCounter();
  EXPECT_EQ(H::MakeControlId(), "202612116");
  // The next day counts from 1; the day put back still goes on past its last id sent.
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 12, 8, 0, 0, 0, 6});
  EXPECT_EQ(send(), "202612121");
  folder_.write(H::kControlCounterFile, olderBook);
  folder_.write(H::kControlCounterCopyFile, olderCopy);
  H::ReloadControlCounter();
  EXPECT_EQ(H::MakeControlId(), "202612122");
  sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 12, 11, 18, 0, 0, 0, 5});
  EXPECT_EQ(H::MakeControlId(), "202612116");

  // No record of what was sent: the book as it stands.
  std::filesystem::remove(folder_.file(H::kControlSentFile));
  folder_.write(H::kControlCounterFile, olderBook);
  folder_.write(H::kControlCounterCopyFile, olderCopy);
  H::ReloadControlCounter();
  EXPECT_EQ(H::MakeControlId(), "202612113");
}

// A folder in place of the counter file: no message goes out, and what the log keeps of the
// failure says why, in the operator's language.
TEST_F(ControlIds, AFolderInPlaceOfTheCounterFileIsToldWhereTheFailureIsLogged) {
  std::filesystem::create_directory(folder_.file(H::kControlCounterFile));
  H::ReloadControlCounter();
  const lis::LisMessage m = lis::BuildOrderQuery("5");
  ASSERT_TRUE(m.bytes.empty());
  const int connected = LisLinkState.LisConnected.load();
  LisLinkState.LisConnected = 1;
  const lis::SendResult r = lis::SendLisMessage(m, 0);
  LisLinkState.LisConnected = connected;
  EXPECT_EQ(r.outcome, lis::SendOutcome::SendFailed);
  const struct {
    int language;
    const char* start;
  } cases[] = {
      {0, "发送到LIS失败：无法保存其控制编号（"},
      {1, "Sending to the LIS failed: its control id could not be kept ("},
      {2, "Falló el envío al LIS: no se pudo guardar su identificador de control ("},
      {3, "L'envoi au LIS a échoué\u00A0: son identifiant de contrôle n'a pas pu être conservé ("},
      {4, "Не вдалося надіслати до LIS: не вдалося зберегти його контрольний ідентифікатор ("},
  };
  for (const auto& c : cases) {
    const std::string text = lis::SendOutcomeText(r, c.language);
    EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
    EXPECT_NE(text.find(H::kControlCounterFile), std::string::npos) << text;
    EXPECT_NE(text.find("directory"), std::string::npos) << text;
  }
  // Once the file can be kept again, a failure of sending is told as before.
  std::filesystem::remove(folder_.file(H::kControlCounterFile));
  ASSERT_FALSE(lis::BuildOrderQuery("5").bytes.empty());
  EXPECT_EQ(lis::SendOutcomeText(lis::SendResult{lis::SendOutcome::SendFailed, {}, {}}, 1), "Sending to the LIS failed");
}

}  // namespace
