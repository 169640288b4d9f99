/*
 * Runs a callback on its own thread at times the callback returns, and builds two such callbacks.
 * Loop holds the mutex except while it waits, so Stop, which takes the mutex, waits for a running
 * tick. TimedRunTick saves the shot once and then asks for the end again and again; EndRepeatTick
 * repeats its post until it fails.
 */
#include "app/setup/program_end.h"

#include <algorithm>
#include <utility>

#include "platform/sys/clock.h"

Ticker::~Ticker() { Stop(); }

bool Ticker::Start(Tick tick, int64_t firstInMs) {
  std::lock_guard<std::mutex> g(mu_);
  // Refused after Stop or while a thread runs, so a ticker starts at most one thread.
  if (stopped_ || thread_.joinable()) return false;
  try {
    thread_ = std::thread([this, tick = std::move(tick), firstInMs] { Loop(tick, firstInMs); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Ticker::Stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> g(mu_);  // a tick in progress ends first
    stopped_ = true;
    // Joined outside the lock, since Loop needs the mutex to see stopped_ and return.
    thread = std::move(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) thread.join();
}

void Ticker::Loop(const Tick& tick, int64_t firstInMs) {
  std::unique_lock<std::mutex> g(mu_);
  int64_t due = sys::Clock::TickMs() + firstInMs;
  for (;;) {
    sys::Clock::WaitUntil(wake_, g, due, [&] { return stopped_; });
    if (stopped_) return;
    const int64_t next = tick();
    if (next < 0) return;
    due = sys::Clock::TickMs() + next;
  }
}

Ticker::Tick TimedRunTick(const TimedRun& run, std::function<void()> saveShot, std::function<void()> end) {
  const int64_t start = sys::Clock::TickMs();
  const int64_t shotAt = int64_t{run.shotAfter} * 1000, endAt = int64_t{run.seconds} * 1000;
  return [=, shotTaken = run.shot.empty()]() mutable -> int64_t {
    const int64_t elapsed = sys::Clock::TickMs() - start;
    if (!shotTaken && elapsed >= shotAt) {
      shotTaken = true;
      saveShot();
    }
    if (endAt > 0 && elapsed >= endAt) end();
    int64_t wait = -1;
    // Example: seconds 5 gives endAt 5000; at elapsed 1200 the wait is 3800, and past 5000 end
    // repeats every kEndRepeatMs.
    if (endAt > 0) wait = elapsed < endAt ? endAt - elapsed : kEndRepeatMs;
    if (!shotTaken) wait = wait < 0 ? shotAt - elapsed : std::min(wait, shotAt - elapsed);
    return wait;
  };
}

Ticker::Tick EndRepeatTick(std::function<bool()> postEnd, std::function<void()> noWindowSystem) {
  return [postEnd = std::move(postEnd), noWindowSystem = std::move(noWindowSystem)]() -> int64_t {
    if (postEnd()) return kEndRepeatMs;
    noWindowSystem();
    return -1;
  };
}
