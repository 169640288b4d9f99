// The start-up and shutdown screens on a store the start-up left as it is (it failed its check):
// they run with the board as ever, and write nothing into the store: no start-up or shut-down
// row, no upgrade, no counters or volumes, no purge, no raw record removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "analyzer/screens/sys_close.h"
#include "analyzer/screens/sys_start.h"
#include "analyzer/sequences/process_values.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "fixture.h"
#include "platform/ui/test_driver.h"
#include "tests/support/store_damage.h"
#include "tools/boardsim/simulator.h"

using namespace analyzer;

namespace {

class StoreLeftAsItIsScreens : public BoardScreenTest {
 protected:
  void SetUp() override {
    BoardScreenTest::SetUp();
    // What the start-up would change on a store it writes into: its settings row without the
    // columns it adds, no Statistic row, the old account, a raw record of no row (removed at the
    // start-up's end), the blank test and the clean left out (the board is quick).
    RawExec("update SysSetting set IsKJKB=0, IsKJQX=0");
    RawExec("delete from Statistic");
    RawExec("insert into Users values('Aduser',1,'1')");
    const std::string dir = AppSettings.ProgramFolder;
    std::ofstream tdi(dir + "TDI.dat", std::ios::binary), td(dir + "TD.dat", std::ios::binary);
    char record[32] = {};
    std::memcpy(record, "20240115 9", 10);
    tdi.write(record, 32);
    const std::string block(2560, '9');
    td.write(block.data(), 2560);
  }
  void TearDown() override {
    LeaveStoreAsItIs("");
    BoardScreenTest::TearDown();
  }
  // The store's files and the raw files, with their fingerprints.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files = support::StoreFiles(DatabasePath());
    for (const char* raw : {"TDI.dat", "TD.dat"}) files[raw] = support::FileFingerprint(folder.file(raw));
    return files;
  }
};

TEST_F(StoreLeftAsItIsScreens, TheStartUpScreenRunsTheBoardAndWritesNothing) {
  const auto before = Files();
  LeaveStoreAsItIs("Not saved");
  CSysStart screen(nullptr);
  std::vector<std::string> boxes;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            for (int i = 0; i < 5 && !screen.IsEnded(); ++i) {
                              s.RunUntil([&] { return screen.IsEnded() || s.MessageBox() != nullptr; }, 15000);
                              if (s.MessageBox()) {
                                boxes.push_back(s.MessageBoxText());
                                s.AnswerMessageBox(ui::IDOK);
                              }
                            }
                          }));
  EXPECT_TRUE(screen.IsEnded());
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(BoardParametersSent, 1);  // the engineering settings were read and sent all the same
  EXPECT_EQ(Files(), before);
}

TEST_F(StoreLeftAsItIsScreens, TheShutdownScreenPowersTheBoardDownAndWritesNothing) {
  const auto before = Files();
  LeaveStoreAsItIs("Not saved");
  CSysClose screen(nullptr);
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) { s.RunUntil([&] { return screen.IsEnded(); }, 10000); }));
  EXPECT_TRUE(screen.IsEnded());
  sim.WithModel([](boardsim::BoardModel& m) { EXPECT_TRUE(m.poweredDown()); });
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(RawScalar("select count(*) from SysLog where Event='Shut Down'"), "0");
}

}  // namespace
