#pragma once
// A disk that stops answering at one chosen step: through the platform's seam, the first file
// operation `pick` chooses waits until Release() (then goes through, or fails with `errorAfter`
// when that is not 0); every other operation passes. The destructor releases it and removes the
// seam's hook; whatever thread waited on it must have been joined by then.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sys/file_io.h"

namespace support {

class HeldIo {
 public:
  using Pick = std::function<bool(sys::IoOp op, const std::string& path)>;
  explicit HeldIo(Pick pick, int errorAfter = 0) : state_(std::make_shared<State>()) {
    std::shared_ptr<State> s = state_;
    sys::SetIoFaultHook([s, pick = std::move(pick), errorAfter](sys::IoOp op, const std::string& path) {
      if (!pick(op, path)) return sys::IoFault{};
      std::unique_lock<std::mutex> l(s->mu);
      if (s->held) return sys::IoFault{};
      s->held = true;
      s->cv.notify_all();
      s->cv.wait(l, [&] { return s->released; });
      return sys::IoFault{errorAfter};
    });
  }
  ~HeldIo() {
    Release();
    sys::SetIoFaultHook(nullptr);
  }
  HeldIo(const HeldIo&) = delete;
  HeldIo& operator=(const HeldIo&) = delete;

  // Waits (real time, at most `seconds`) until an operation is held.
  bool WaitHeld(int seconds = 60) {
    std::unique_lock<std::mutex> l(state_->mu);
    return state_->cv.wait_for(l, std::chrono::seconds(seconds), [&] { return state_->held; });
  }
  void Release() {
    std::lock_guard<std::mutex> l(state_->mu);
    state_->released = true;
    state_->cv.notify_all();
  }
  // Runs `f` on a thread of its own while the operation is held, then releases it and joins the
  // thread: true when `f` ended before the release. The bound (real time) only keeps a call that
  // waits for the held operation from hanging the test: it then fails.
  bool EndsWhileHeld(const std::function<void()>& f, int seconds = 30) {
    bool ended = false;
    std::thread t([&] {
      f();
      std::lock_guard<std::mutex> l(state_->mu);
      ended = true;
      state_->cv.notify_all();
    });
    bool before = false;
    {
      std::unique_lock<std::mutex> l(state_->mu);
      before = state_->cv.wait_for(l, std::chrono::seconds(seconds), [&] { return ended; });
    }
    Release();
    t.join();
    return before;
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool held = false, released = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace support
