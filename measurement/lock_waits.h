#pragma once
// Every wait for a lock that a file write or a send can hold, written down once: the raw-data
// files' lock (TD.dat and TDI.dat, held by a rewrite while it copies the pair and by any holder
// while the disk does not answer) and the LIS serial port (written on by an automatic send for up
// to half a minute when the LIS reads slowly). For each: who waits, for what, how long, what
// happens when the wait runs out and what the operator then sees. The screen's thread never
// waits longer than a few seconds; a row whose waiter is the screen and whose deadline is 0
// waits for nothing at all.
#include <cstdint>
#include <string_view>

namespace measurement {

enum class LockWaiter {
  Screen,  // the screen's thread: a deadline of a few seconds at most, or no wait at all
  Worker,  // a thread of its own: the screens stay live while it waits
  // A worker waits while the screen's thread runs the busy pop-up (controls/busy_work.h): the
  // screens keep painting and their timers ticking, and no input is taken until it ends.
  BusyPopUp,
};

struct LockWaitRule {
  std::string_view name;
  LockWaiter waiter;
  std::string_view awaits;
  int64_t deadlineMs;          // 0: waits for nothing; -1: as long as it takes (a worker only)
  std::string_view runsOut;    // what is done when the deadline passes
  std::string_view late;       // what the holder's later end does
  std::string_view seen;       // what the operator sees
};

const LockWaitRule* LockWaitRules(size_t* count);

}  // namespace measurement
