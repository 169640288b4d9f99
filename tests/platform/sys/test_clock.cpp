/*
 * Tests the manual clock: time stands still until advanced, an advance rolls the calendar, a
 * sleeper wakes only after enough manual time, and listeners hear each advance that moves time.
 * The fixture starts every test on the manual clock and returns to the real one afterwards, so
 * manual time never leaks into other tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sys/clock.h"
#include "timed_waiters.h"

namespace {

class ManualClock : public ::testing::Test {
 protected:
  // The start is two seconds short of midnight on a month's last day, so a small advance crosses
  // the day and the month.
  void SetUp() override { sys::Clock::UseManual({2026, 3, 31, 23, 59, 58, 0, 2}); }
  void TearDown() override { sys::Clock::UseReal(); }
};

TEST_F(ManualClock, StandsStillUntilAdvancedAndRollsTheCalendar) {
  const int64_t t0 = sys::Clock::TickMs();
  EXPECT_EQ(sys::Clock::TickMs(), t0);
  // 23:59:58.000 plus 2500 ms gives 00:00:00.500 on the first of the next month.
  sys::Clock::Advance(2500);
  EXPECT_EQ(sys::Clock::TickMs(), t0 + 2500);
  const sys::LocalTime now = sys::Clock::Now();
  EXPECT_EQ(now.month, 4);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.millisecond, 500);
}

TEST_F(ManualClock, SleepReturnsOnlyAfterEnoughManualTime) {
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    sys::Clock::SleepMs(120000);
    woke = true;
  });
  // Time moves once the sleeper has taken its deadline.
  if (!testutil::WaitForTimedWaiters(1)) {
    ADD_FAILURE() << "the sleeper never slept";
    // The huge advance passes any deadline, so the join cannot hang.
    sys::Clock::Advance(1000000000);
    sleeper.join();
    return;
  }
  sys::Clock::Advance(60000);
  // A sleeper woken too early would show here; a slow one cannot make this fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woke.load());
  // Together the two advances make 120000 ms, exactly the sleep asked for.
  sys::Clock::Advance(60000);
  sleeper.join();
  EXPECT_TRUE(woke.load());
}

TEST_F(ManualClock, ListenersHearEveryAdvance) {
  int heard = 0;
  int token = sys::Clock::AddAdvanceListener([&] { ++heard; });
  sys::Clock::Advance(10);
  sys::Clock::Advance(0);  // no movement, no call
  sys::Clock::Advance(10);
  sys::Clock::RemoveAdvanceListener(token);
  sys::Clock::Advance(10);
  // Two advances of 10 ms before removal count, while the zero one and the one after removal do
  // not.
  EXPECT_EQ(heard, 2);
}

}  // namespace
