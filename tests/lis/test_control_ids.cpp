// Message control ids over restarts of the program: the date's eight digits and the day's counter,
// never the same id twice (not after a restart, not after a power cut while the counter is kept),
// and a new day counts from 1 again.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lis/hl7_messages.h"
#include "lis/hl7_model.h"
#include "platform/sys/clock.h"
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
  // The program folder while the test runs.
  support::ScratchProgramFolder folder_{"quorvex_control_ids_", false};
  const std::string dir_ = folder_.folder();
};

// Three runs of the program on one day and a fourth the next day, each run sending a few
// messages: the ids follow one another across the restarts and start again at 1 on the new day.
TEST_F(ControlIds, UniqueOverRestartsAndANewDayStartsAgain) {
  const struct {
    const char* step;
    bool restart;
    sys::LocalTime when;
    std::vector<std::string> ids;
  } steps[] = {
      {"first run", false, {2026, 12, 11, 9, 0, 0, 0, 5}, {"202612111", "202612112", "202612113"}},
      {"restart", true, {2026, 12, 11, 13, 0, 0, 0, 5}, {"202612114", "202612115"}},
      {"restart", true, {2026, 12, 11, 17, 0, 0, 0, 5}, {"202612116"}},
      {"midnight passes while running", false, {2026, 12, 12, 0, 0, 1, 0, 6}, {"202612121", "202612122"}},
      {"restart the next day", true, {2026, 12, 12, 8, 0, 0, 0, 6}, {"202612123"}},
      {"restart two days on", true, {2026, 12, 14, 8, 0, 0, 0, 1}, {"202612141"}},
  };
  std::set<std::string> seen;
  for (const auto& s : steps) {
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
  EXPECT_EQ(Kept(), "20261214 1\n");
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

}  // namespace
