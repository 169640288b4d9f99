#pragma once
// A thermal printer that takes a report's bytes only when the test lets it: then it takes them
// all, or (a printer out of paper) none.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "printing/thermal_printer.h"

namespace support {

class HeldPrinter : public ThermalOutput {
 public:
  size_t Send(const uint8_t* data, size_t len, int, bool* timedOut) override {
    std::unique_lock<std::mutex> l(m_);
    started_ = true;
    cv_.notify_all();
    cv_.wait(l, [&] { return !hold_; });
    *timedOut = !takes_;
    if (!takes_) return 0;
    bytes_.append(reinterpret_cast<const char*>(data), len);
    return len;
  }
  // Lets the bytes go: taken, or refused.
  void Release(bool takes = true) {
    std::lock_guard<std::mutex> l(m_);
    hold_ = false;
    takes_ = takes;
    cv_.notify_all();
  }
  // Holds the next report again.
  void Hold() {
    std::lock_guard<std::mutex> l(m_);
    hold_ = true;
    started_ = false;
  }
  // However a script ends, the job is let go and cannot hold the screen.
  struct ReleaseAtEnd {
    HeldPrinter& p;
    ~ReleaseAtEnd() { p.Release(); }
  };
  bool Started() {
    std::lock_guard<std::mutex> l(m_);
    return started_;
  }
  // Waits until a report has begun (a safety deadline only).
  bool WaitStarted() {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(30), [&] { return started_; });
  }
  std::string Bytes() {
    std::lock_guard<std::mutex> l(m_);
    return bytes_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool hold_ = true, started_ = false, takes_ = true;
  std::string bytes_;
};

}  // namespace support
