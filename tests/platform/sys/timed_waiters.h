#pragma once
// Waits (in real time) until `n` threads wait with their deadline taken on the program clock,
// so that manual time moved next counts towards their waits. The real deadline is only a
// safety net against a waiter that never comes; the caller checks the result.
#include <chrono>
#include <thread>

#include "platform/sys/waiter_count.h"

namespace testutil {

[[nodiscard]] inline bool WaitForTimedWaiters(int n) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sys::TimedWaiters() < n) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testutil
