// The test screen's counts after its first one open no connection on the store: the results are
// saved by the result courier's worker on the connection it opened at its first save, and the end of
// test's reagent booking and soak count, on the screen's thread, are written on that thread's
// kept connection.
#include <string>
#include <vector>

#include "analyzer/reagent.h"
#include "counted_sample.h"
#include "tests/support/io_faults.h"

using namespace measurement;

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class ScreenSaveWorker : public CountedSampleTest {};

TEST_F(ScreenSaveWorker, TheCountsAfterTheFirstOpenNoConnectionOnTheStore) {
  Sql("update SysSetting set DormancyTime=0, IsOpenSoakTips=1, SetSoakTimes=1000, SetSoakDays=1000, "
      "SoakDaysStartDate='2026-1-5 8:0:0', DeviceTestTimes=0");
  analyzer::Reagents().SetStore(&analyzer::DataStoreReagentStore());
  CSampleTest screen(nullptr);
  std::vector<support::IoStep> steps;
  bool counted = false;
  std::string diluentBefore;
  ASSERT_TRUE(d.RunScript(
      [&] { screen.DoModal(); },
      [&](ui::TestDriver& s) {
        ASSERT_TRUE(WaitReady(s, screen));
        s.Advance(3100);
        // The first count: the save worker opens its connection.
        ASSERT_TRUE(CountOne(s, screen));
        ASSERT_TRUE(s.RunUntil([&] { return !screen.saving(); }, 10000));
        diluentBefore = Scalar("select DiluentVol from SysSetting");
        {
          support::IoFaults record;
          counted = CountOne(s, screen) && CountOne(s, screen) && s.RunUntil([&] { return !screen.saving(); }, 10000);
          steps = record.Steps();
        }
        Leave(s, screen);
      }));
  ASSERT_TRUE(counted);
  std::vector<std::string> opened;
  for (const support::IoStep& st : steps)
    if (st.op == sys::IoOp::Open && (EndsWith(st.path, "Vantorium.mdb") || EndsWith(st.path, "Vantorium.mdb-wal")))
      opened.push_back(st.path);
  EXPECT_TRUE(opened.empty()) << opened.size() << " opens of the store, the first " << opened.front();
  // What the two counts wrote: their rows, their end of test's soak counts and reagent bookings.
  EXPECT_EQ(Scalar("select count(*) from Person"), "3");
  EXPECT_EQ(Scalar("select DeviceTestTimes from SysSetting"), "3");
  EXPECT_NE(Scalar("select DiluentVol from SysSetting"), diluentBefore);
}

}  // namespace
