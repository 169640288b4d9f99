// The day's sample counters the Statistic screen shows, after samples counted on the test screen
// over the board simulator: what it shows is what the Statistic row holds, as the counts'
// statements left it, and a restart shows the same. A result the store refused counts nowhere, a
// count after midnight starts the new day's count, and a Data Recovery brings back the backup's
// counters (counted from its results when it has none).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "analyzer/sequences/process_values.h"
#include "analyzer/sequences/startup_store.h"
#include "app/screens/backup_files.h"
#include "app/screens/statistic_dlg.h"
#include "core/ado_conn.h"
#include "measurement/screen/sample_test_screen.h"
#include "platform/sys/clock.h"
#include "recover_on_screen.h"
#include "tests/measurement/screen/counted_sample.h"

namespace {

class CountedStatistic : public CountedSampleTest {
 protected:
  // What the Statistic screen shows, "today|all".
  std::string Shown() {
    CStatistic stat;
    std::string shown;
    EXPECT_TRUE(d.RunScript([&] { stat.DoModal(); }, [&](ui::TestDriver& s) {
      shown = s.Text(IDC_STAT_TODAY) + "|" + s.Text(IDC_STAT_ALL);
      s.Press(ui::IDOK);
    }));
    return shown;
  }
  // The program started again: nothing of the run before in memory, the start's store work done.
  void Restart() {
    analyzer::SampleCounters = {};
    ForgetThreadStoreConnection();
    CADOConn start;
    analyzer::StartupStoreValues values;
    analyzer::PrepareStartupStore(start, values);
    start.Disconnect();
  }
  // Samples counted on the test screen, `before` run on the screen's thread ahead of each count.
  void CountOnScreen(const std::vector<std::function<void()>>& before) {
    measurement::CSampleTest screen(nullptr);
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              for (const std::function<void()>& step : before) {
                                s.RunUntil([&] {
                                  step();
                                  return true;
                                });
                                ASSERT_TRUE(CountOne(s, screen));
                              }
                              Leave(s, screen);
                            }));
  }
  static std::function<void()> At(int day, int hour, int minute, int second) {
    return [=] { sys::Clock::SetManualLocalTime(sys::LocalTime{2026, 1, day, hour, minute, second, 0, 1}); };
  }
};

TEST_F(CountedStatistic, TheScreenShowsTheTablesCountersAndARestartTheSame) {
  const std::string backup = (folder_ / "backup").string();
  const auto nothing = [] {};
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* figures;  // today|all, worked out from the 2|40 the day began with
    const char* day;      // the row's DateToday
  } cases[] = {
      // One stored, one the store refused: 3|41.
      {"a result the store refused",
       [&] {
         CountOnScreen({nothing, [this] {
                          Sql("create trigger RefuseCount before insert on Person begin select raise(abort, "
                              "'disk full'); end");
                        }});
         Sql("drop trigger RefuseCount");
         ASSERT_EQ(Scalar("select count(*) from Person"), "1");
       },
       "3|41", "2026-01-05"},
      // Two before midnight (4|42 on the 5th), then one on the 6th: the new day's first.
      {"a count after midnight",
       [&] { CountOnScreen({At(5, 23, 59, 13), At(5, 23, 59, 40), At(6, 0, 0, 42)}); }, "1|43", "2026-01-06"},
      // One counted and backed up (3|41), two more (5|43), then the backup recovered.
      {"a Data Recovery",
       [&] {
         CountOnScreen({nothing});
         std::ofstream(folder_ / "Setting.ini") << "[Setting]\n";
         const CopyOutcome out = BackupProgramFiles(AppSettings.ProgramFolder, backup);
         ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
         CountOnScreen({nothing, nothing});
         ASSERT_EQ(Scalar("select SampleCountToday || '|' || SampleCountAll from Statistic"), "5|43");
         EXPECT_EQ(RecoverOnScreen(d, backup), "Recovery finished!");
       },
       "3|41", "2026-01-05"},
      // A backup whose table lost its row: the restored row is counted from the backup's one
      // result, as a start counts it, not left out until the next start.
      {"a Data Recovery of a backup without the counters' row",
       [&] {
         CountOnScreen({nothing});
         Sql("delete from Statistic");
         std::ofstream(folder_ / "Setting.ini") << "[Setting]\n";
         const CopyOutcome out = BackupProgramFiles(AppSettings.ProgramFolder, backup);
         ASSERT_TRUE(out.ok()) << (out.failed.empty() ? "" : out.failed[0]);
         CountOnScreen({nothing});
         EXPECT_EQ(RecoverOnScreen(d, backup), "Recovery finished!");
       },
       "1|1", "2026-01-05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    At(5, 8, 0, 0)();
    Sql("delete from Person");
    Sql("update Statistic set SampleCountToday=2, SampleCountAll=40, DateToday='2026-01-05'");
    std::filesystem::remove_all(backup);
    Restart();  // the start that read the row
    c.run();
    const std::string row = std::string(c.figures) + "|" + c.day;
    EXPECT_EQ(Scalar("select SampleCountToday || '|' || SampleCountAll || '|' || DateToday from Statistic"), row);
    EXPECT_EQ(Shown(), c.figures);
    Restart();
    EXPECT_EQ(Scalar("select SampleCountToday || '|' || SampleCountAll || '|' || DateToday from Statistic"), row);
    EXPECT_EQ(Shown(), c.figures);
  }
}

}  // namespace
