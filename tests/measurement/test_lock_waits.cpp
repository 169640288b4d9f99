// The table of waits for the locks that a file write or a send can hold: the screen's thread
// waits a few seconds at most, and a wait that can run out says what is then done and seen.
#include <gtest/gtest.h>

#include "measurement/lock_waits.h"

namespace {

TEST(LockWaits, TheScreensThreadWaitsAFewSecondsAtMostAndEveryRunOutIsTold) {
  size_t n = 0;
  const measurement::LockWaitRule* rules = measurement::LockWaitRules(&n);
  ASSERT_GT(n, 0u);
  for (size_t i = 0; i < n; ++i) {
    const measurement::LockWaitRule& r = rules[i];
    SCOPED_TRACE(std::string(r.name));
    EXPECT_FALSE(r.name.empty());
    EXPECT_FALSE(r.awaits.empty());
    EXPECT_FALSE(r.seen.empty());
    if (r.waiter == measurement::LockWaiter::Screen) {
      EXPECT_GE(r.deadlineMs, 0);
      EXPECT_LE(r.deadlineMs, 5000);
    } else {
      EXPECT_GE(r.deadlineMs, -1);
    }
    // A deadline that can pass says what the refused operation leaves and what the holder's
    // later end does.
    if (r.deadlineMs > 0) {
      EXPECT_FALSE(r.runsOut.empty());
      EXPECT_FALSE(r.late.empty());
    }
  }
}

}  // namespace
