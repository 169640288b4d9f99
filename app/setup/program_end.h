#pragma once
// The program's own threads that post to the screen's thread: the timed actions of a scripted
// run (--screenshot, --seconds) and the end asked for by a termination signal or by the display's
// loss. Each is a Ticker the program owns and stops (joining its thread) before the window system
// shuts down, so nothing is posted while it does or after.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A thread that runs `tick` whenever it is due on the program clock.
class Ticker {
 public:
  // Runs on the ticker's thread; returns how long (program-clock milliseconds) until it runs
  // again, or a negative number when it has nothing more to do.
  using Tick = std::function<int64_t()>;

  Ticker() = default;
  ~Ticker();  // Stop()
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Starts the thread; the first tick runs `firstInMs` from now. False when the ticker runs
  // already, was stopped, or no thread can be started.
  bool Start(Tick tick, int64_t firstInMs = 0);
  // Ends it for good: wakes the thread, waits for a tick in progress and for the thread to end.
  // Once it returns no tick runs any more, and Start refuses. Not from a tick.
  void Stop();

 private:
  void Loop(const Tick& tick, int64_t firstInMs);

  std::mutex mu_;  // held by the thread but while it waits: a tick runs under it
  std::condition_variable_any wake_;
  bool stopped_ = false;
  std::thread thread_;
};

// A scripted run's timed actions: the screen saved `shotAfter` seconds after the start (none when
// `shot` is empty), the end `seconds` after it (none for 0), the end asked for again every 100 ms
// from then on: a loop that clears the quit must not keep a later screen open. The tick calls
// `saveShot` and `end` when due (each posts to the screen's thread); it sleeps until the next
// one (an idle program does not wake for nothing) and is done when nothing more is to come.
struct TimedRun {
  std::string shot;
  int shotAfter = 3;
  int seconds = 0;
};
inline constexpr int64_t kEndRepeatMs = 100;
// The tick of a run started now (program clock).
Ticker::Tick TimedRunTick(const TimedRun& run, std::function<void()> saveShot, std::function<void()> end);

// The tick of an end asked for from outside (a signal, the display gone): `postEnd` now and again
// every kEndRepeatMs until it fails (no window system to post to) or the ticker is stopped.
// `noWindowSystem` runs when it fails.
Ticker::Tick EndRepeatTick(std::function<bool()> postEnd, std::function<void()> noWindowSystem);
