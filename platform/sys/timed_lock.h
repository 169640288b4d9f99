#pragma once
// A lock the same thread may take again while it holds it, which a caller may also wait for only
// so long (try_lock_for). Built on a plain mutex and a condition variable rather than
// std::recursive_timed_mutex: the C library's timed lock of a mutex is invisible to the thread
// checker, which then takes every release after a timed take for a release of a lock not held.
// Meets the standard's TimedLockable, so std::unique_lock and std::lock_guard take it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sys {

class RecursiveTimedLock {
 public:
  void lock() {
    std::unique_lock<std::mutex> g(mu_);
    const std::thread::id me = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == me) {
      ++depth_;
      return;
    }
    freed_.wait(g, [this] { return depth_ == 0; });
    owner_ = me;
    depth_ = 1;
  }
  bool try_lock() { return try_lock_for(std::chrono::milliseconds(0)); }
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
    std::unique_lock<std::mutex> g(mu_);
    const std::thread::id me = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == me) {
      ++depth_;
      return true;
    }
    if (!freed_.wait_for(g, wait, [this] { return depth_ == 0; })) return false;
    owner_ = me;
    depth_ = 1;
    return true;
  }
  void unlock() {
    std::unique_lock<std::mutex> g(mu_);
    if (depth_ == 0 || --depth_ > 0) return;
    owner_ = std::thread::id();
    g.unlock();
    freed_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable freed_;
  std::thread::id owner_;  // under mu_
  unsigned depth_ = 0;     // under mu_: how often the owner holds it
};

}  // namespace sys
