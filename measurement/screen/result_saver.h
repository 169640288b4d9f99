#pragma once
// The test screen's save worker: a counted sample's result is stored on a thread of its own, with
// a connection of its own to the store (connections are per thread), so that a disk that does
// not answer holds the save and never the screen. The job works only on its own copies
// (RunStore); when it returns, the worker posts `doneMessage` to the screen by its handle (a
// screen closed meanwhile is no danger) and the screen reads what the job left once Done() says
// so. The connection is opened for the job and closed after it: no connection stays open on the
// store between two saves (a restore may replace the file meanwhile).
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/ui/types.h"

class CADOConn;

namespace measurement {

class ResultSaver {
 public:
  ResultSaver() = default;
  ~ResultSaver() { Wait(); }
  ResultSaver(const ResultSaver&) = delete;
  ResultSaver& operator=(const ResultSaver&) = delete;

  // Starts `job` on the worker. False when a job is still in hand or no thread could be started:
  // nothing runs and nothing is posted, and the caller stores in place.
  bool Start(std::function<void(CADOConn& conn)> job, ui::WindowHandle screen, uint32_t doneMessage);
  // The last job has returned: what it wrote is the caller's to read.
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Waits for the worker's thread to end, however long the disk takes: the count is kept.
  void Wait();

 private:
  std::thread thread_;
  std::atomic<bool> done_{true};
};

}  // namespace measurement
