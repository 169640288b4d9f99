#pragma once
// How many threads now wait with their deadline taken on the program clock: a manual-mode
// Clock::SleepMs and an Event wait with a time-out. A test that moves manual time for another
// thread waits for that thread here first: time moved before the waiter read the clock would not
// count towards its wait, and the waiter would wait on for an advance that never comes.
namespace sys {

int TimedWaiters();

// Counts its thread among TimedWaiters() while it lives; the waits above make one.
class CountedWait {
 public:
  CountedWait();
  ~CountedWait();
  CountedWait(const CountedWait&) = delete;
  CountedWait& operator=(const CountedWait&) = delete;
};

}  // namespace sys
