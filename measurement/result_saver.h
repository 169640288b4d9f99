#pragma once
// The worker that saves counted results (the result courier's, measurement/result_courier.h): a
// counted sample's result is stored on a thread other than the screen's, so that a disk that does
// not answer holds the save and never the screen. Its thread is started at the first save and
// ends when its owner stops it or goes, so a save neither starts a thread nor opens a connection
// to the store: the thread keeps its own connection (connections are per thread,
// core/ado_conn.h) from its first save to its end, and that connection's first commit alone makes
// the store's log durable in its folder. The kept connection is the thread's like any other: a
// store file replaced meanwhile (a restore) is opened anew at the next save.
//
// The job works only on its own copies; when it returns, the worker posts `doneMessage` to the
// handle given (a window closed meanwhile, or none, is no danger) and Done() says so. One job at
// a time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ui/types.h"

class CADOConn;

namespace measurement {

class ResultSaver {
 public:
  ResultSaver() = default;
  // Stop(): the job in hand is finished, however long the disk takes, and the worker ends.
  ~ResultSaver() { Stop(); }
  ResultSaver(const ResultSaver&) = delete;
  ResultSaver& operator=(const ResultSaver&) = delete;

  // Hands `job` to the worker, starting its thread at the first job (and after a Stop). False
  // when a job is still in hand or no thread could be started: nothing runs and nothing is
  // posted, and the caller stores in place.
  bool Start(std::function<void(CADOConn& conn)> job, ui::WindowHandle screen, uint32_t doneMessage);
  // The last job has returned: what it wrote is the caller's to read.
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Waits for the job in hand to return, however long the disk takes: the count is kept. The
  // worker stays for the next job.
  void Wait();
  // Waits for the job in hand, then ends the worker's thread; its connection to the store closes
  // with it. The owner calls it before the program's last connection closes.
  void Stop();
  // Whether the worker's thread is there (started, not yet stopped).
  bool Running() const;

 private:
  void Run();

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::thread thread_;
  std::function<void(CADOConn& conn)> job_;  // under mu_: handed over, not yet taken
  ui::WindowHandle screen_{};
  uint32_t doneMessage_ = 0;
  bool stop_ = false;  // under mu_
  std::atomic<bool> done_{true};
};

}  // namespace measurement
