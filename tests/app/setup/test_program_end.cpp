// The program's threads that post to the screen's thread: a scripted run's timed actions come
// when due, and a stopped ticker never ticks again, whatever it was doing when stopped (waiting,
// between two ticks, in the middle of one), and holds nothing that could post.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/setup/program_end.h"
#include "platform/sys/clock.h"

namespace {

struct ManualClock {
  ManualClock() { sys::Clock::UseManual(); }
  ~ManualClock() { sys::Clock::UseReal(); }
};

// The walk the ticker makes: the tick, then the clock moved on by the wait it returned, until it
// is done or `untilMs` is passed. What it did, as "shot@ms end@ms …".
std::string Walk(const TimedRun& run, int64_t untilMs) {
  ManualClock clock;
  std::string did;
  int64_t now = 0;
  const Ticker::Tick tick = TimedRunTick(
      run, [&] { did += "shot@" + std::to_string(now) + " "; }, [&] { did += "end@" + std::to_string(now) + " "; });
  for (;;) {
    const int64_t wait = tick();
    if (wait < 0) return did + "done";
    if (now + wait > untilMs) return did + "waits " + std::to_string(wait);
    sys::Clock::Advance(wait);
    now += wait;
  }
}

TEST(TimedRun, TheScreenIsSavedAndTheEndAskedForWhenDueAndAgainEveryTenthOfASecond) {
  struct Case {
    const char* what;
    TimedRun run;
    int64_t untilMs;
    const char* did;
  } cases[] = {
      {"a picture at 3 s, the end at 5 s", {"a.png", 3, 5}, 5300,
       "shot@3000 end@5000 end@5100 end@5200 end@5300 waits 100"},
      {"the end alone", {"", 3, 5}, 5100, "end@5000 end@5100 waits 100"},
      {"a picture due after the end", {"a.png", 8, 5}, 5200, "end@5000 end@5100 end@5200 waits 100"},
      {"a picture due after the end, reached", {"a.png", 6, 5}, 6000,
       "end@5000 end@5100 end@5200 end@5300 end@5400 end@5500 end@5600 end@5700 end@5800 end@5900 shot@6000 "
       "end@6000 waits 100"},
      {"a picture alone: nothing after it", {"a.png", 2, 0}, 100000, "shot@2000 done"},
      {"a picture at once", {"a.png", 0, 0}, 100000, "shot@0 done"},
      {"nothing asked", {"", 3, 0}, 100000, "done"},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.run, c.untilMs), c.did) << c.what;
}

// What the ticks did, and when the test lets a held tick go.
struct Ticks {
  std::mutex mu;
  std::condition_variable cv;
  int count = 0;
  int afterStop = 0;  // ticks begun once Stop had returned
  bool holdFirst = false, inFirst = false, letGo = false, stopReturned = false;
};

TEST(TickerTest, NothingTicksOnceStopHasReturnedAndNothingThatCouldPostIsKept) {
  enum class When { kBeforeTheFirst, kBetweenTwo, kInTheMiddleOfOne };
  struct Case {
    const char* what;
    When when;
  } cases[] = {
      {"stopped while waiting for its first tick", When::kBeforeTheFirst},
      {"stopped between two ticks", When::kBetweenTwo},
      {"stopped while a tick is in progress", When::kInTheMiddleOfOne},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ManualClock clock;
    Ticks seen;
    seen.holdFirst = c.when == When::kInTheMiddleOfOne;
    // Stands for what a tick posts with: held by the tick alone.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> kept = token;
    Ticker ticker;
    ASSERT_TRUE(ticker.Start(
        [&seen, token]() -> int64_t {
          std::unique_lock<std::mutex> g(seen.mu);
          if (seen.stopReturned) ++seen.afterStop;
          ++seen.count;
          if (seen.holdFirst && seen.count == 1) {
            seen.inFirst = true;
            seen.cv.notify_all();
            seen.cv.wait(g, [&] { return seen.letGo; });
          }
          seen.cv.notify_all();
          return kEndRepeatMs;
        },
        c.when == When::kBeforeTheFirst ? 1000 : 0));
    token.reset();
    std::unique_lock<std::mutex> g(seen.mu);
    if (c.when == When::kBetweenTwo) {
      ASSERT_TRUE(seen.cv.wait_for(g, std::chrono::seconds(30), [&] { return seen.count == 1; }));
      g.unlock();
      ticker.Stop();
      g.lock();
      seen.stopReturned = true;
    } else if (c.when == When::kInTheMiddleOfOne) {
      ASSERT_TRUE(seen.cv.wait_for(g, std::chrono::seconds(30), [&] { return seen.inFirst; }));
      g.unlock();
      std::thread stopping([&] {
        ticker.Stop();
        std::lock_guard<std::mutex> s(seen.mu);
        seen.stopReturned = true;
      });
      {
        std::lock_guard<std::mutex> s(seen.mu);
        seen.letGo = true;
        seen.cv.notify_all();
      }
      stopping.join();
      g.lock();
    } else {
      g.unlock();
      ticker.Stop();
      g.lock();
      seen.stopReturned = true;
    }
    g.unlock();
    // Time goes on well past every tick that would have been due.
    sys::Clock::Advance(5000);
    EXPECT_FALSE(ticker.Start([] { return int64_t{0}; })) << "a stopped ticker stays stopped";
    EXPECT_TRUE(kept.expired()) << "the tick (and what it posts with) is still held";
    std::lock_guard<std::mutex> s(seen.mu);
    EXPECT_EQ(seen.afterStop, 0);
    EXPECT_EQ(seen.count, c.when == When::kBeforeTheFirst ? 0 : 1);
  }
}

}  // namespace
