#pragma once
// A file on a disk that does not answer, with the process's file writer running: through the
// platform's seam, every write-side operation on a file of the given name (its opening for
// writing, each write, its flush) waits, as on a frozen file system, until Release() lets the
// disk answer again. A name ending in '/' is a folder: every such operation on a file in it (its
// path starts with the name) waits. Made with `silentNow` false, the disk answers until Stall().
// The destructor releases it, stops the writer (which then writes what it still holds) and only
// then removes the seam, so no thread is left waiting on the file.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sys/append_writer.h"
#include "platform/sys/file_io.h"

namespace support {

class StalledFile {
 public:
  explicit StalledFile(std::string name, bool silentNow = true) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->released = !silentNow;
    std::shared_ptr<State> s = state_;
    sys::SetIoFaultHook([s](sys::IoOp, const std::string& path) {
      const size_t slash = path.find_last_of('/');
      const bool folder = !s->name.empty() && s->name.back() == '/';
      if (folder ? path.rfind(s->name, 0) != 0 : path.substr(slash == std::string::npos ? 0 : slash + 1) != s->name)
        return sys::IoFault{};
      std::unique_lock<std::mutex> g(s->mu);
      ++s->waiting;
      s->cv.notify_all();
      s->cv.wait(g, [&] { return s->released; });
      --s->waiting;
      return sys::IoFault{};
    });
    started_ = writer_.Start();
  }
  ~StalledFile() {
    Release();
    writer_.Stop();
    sys::SetIoFaultHook(nullptr);
  }
  StalledFile(const StalledFile&) = delete;
  StalledFile& operator=(const StalledFile&) = delete;

  bool Ready() const { return started_; }
  sys::AppendWriter& writer() { return writer_; }

  // Waits (real time, at most `ms`) until some thread waits on the file.
  bool WaitForAWaiter(int ms) {
    std::unique_lock<std::mutex> g(state_->mu);
    return state_->cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return state_->waiting > 0; });
  }
  void Stall() {
    std::lock_guard<std::mutex> g(state_->mu);
    state_->released = false;
  }
  void Release() {
    std::lock_guard<std::mutex> g(state_->mu);
    state_->released = true;
    state_->cv.notify_all();
  }

 private:
  struct State {
    std::string name;
    std::mutex mu;
    std::condition_variable cv;
    int waiting = 0;
    bool released = false;
  };
  std::shared_ptr<State> state_;
  sys::AppendWriter writer_;
  bool started_ = false;
};

}  // namespace support
