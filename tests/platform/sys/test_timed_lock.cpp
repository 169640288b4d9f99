// The recursive lock a caller may wait for only so long: its owner takes it again at once,
// another thread's timed take gives up while it is held at any depth and gets it once the last
// hold is let go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sys/timed_lock.h"

namespace {

using std::chrono::milliseconds;

bool TakenByAnotherThreadWithin(sys::RecursiveTimedLock& lock, milliseconds wait) {
  return std::async(std::launch::async, [&] {
           std::unique_lock<sys::RecursiveTimedLock> g(lock, std::defer_lock);
           return g.try_lock_for(wait);
         }).get();
}

TEST(RecursiveTimedLock, HeldAtAnyDepthItKeepsOthersOutUntilTheLastHoldIsLetGo) {
  sys::RecursiveTimedLock lock;
  lock.lock();
  EXPECT_TRUE(lock.try_lock_for(milliseconds(0)));  // the owner again, without waiting
  {
    std::lock_guard<sys::RecursiveTimedLock> third(lock);
    EXPECT_FALSE(TakenByAnotherThreadWithin(lock, milliseconds(20)));
  }
  lock.unlock();
  EXPECT_FALSE(TakenByAnotherThreadWithin(lock, milliseconds(20)));  // one hold left
  lock.unlock();
  EXPECT_TRUE(TakenByAnotherThreadWithin(lock, milliseconds(0)));
}

TEST(RecursiveTimedLock, AWaitingThreadGetsItWhenItIsLetGoAndWhatItGuardsIsSeen) {
  sys::RecursiveTimedLock lock;
  int guarded = 0;
  std::atomic<bool> waiting{false};
  lock.lock();
  std::thread other([&] {
    waiting = true;
    std::unique_lock<sys::RecursiveTimedLock> g(lock, std::defer_lock);
    ASSERT_TRUE(g.try_lock_for(std::chrono::seconds(30)));
    EXPECT_EQ(guarded, 1);
    guarded = 2;
  });
  while (!waiting) std::this_thread::yield();
  guarded = 1;
  lock.unlock();
  other.join();
  std::lock_guard<sys::RecursiveTimedLock> g(lock);
  EXPECT_EQ(guarded, 2);
}

// A thread that waits without a limit (lock()) is woken by the release itself: without the
// release's wake-up it would wait for ever. The bound here only keeps such a fault from hanging the
// suite: it fails instead (the lock is left to the stuck waiter, never destroyed under it).
TEST(RecursiveTimedLock, AThreadWaitingWithoutALimitIsWokenByTheRelease) {
  for (const bool timed : {false, true}) {
    SCOPED_TRACE(timed ? "try_lock_for an hour" : "lock");
    auto* lock = new sys::RecursiveTimedLock;
    lock->lock();
    auto waiting = std::make_shared<std::promise<void>>(), taken = std::make_shared<std::promise<void>>();
    std::future<void> tookIt = taken->get_future(), isWaiting = waiting->get_future();
    std::thread other([lock, timed, waiting, taken] {
      waiting->set_value();
      if (timed) {
        if (!lock->try_lock_for(std::chrono::hours(1))) return;
      } else {
        lock->lock();
      }
      taken->set_value();
      lock->unlock();
    });
    isWaiting.wait();
    // Let the other thread reach its wait (had it not, it takes the lock free and proves nothing).
    std::this_thread::sleep_for(milliseconds(50));
    lock->unlock();
    const bool woken = tookIt.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    EXPECT_TRUE(woken) << "the waiter was not woken by the release";
    if (!woken) {
      other.detach();
      continue;
    }
    other.join();
    delete lock;
  }
}

}  // namespace
