#pragma once
// A thread of its own that appends text to files (the serial trace, the debug log), so that a
// loop serving a device, or the screen's thread, never waits on the disk nor on a lock that a file
// write holds. The hand-over is bounded: while the disk does not keep up and the queue is full, a
// text is dropped and counted, never waited for; the file then gets a line saying how many were
// dropped, once there is room again. What it wrote is flushed to the disk every few seconds (never
// per line), so that the minutes before a power cut survive it. Other work on those files (a copy,
// a deletion) runs on the same thread, in order with the appends.
//
// One writer serves the process: the one started last and not yet stopped. Whoever starts it
// stops it before anything its work uses dies (the program before main returns, a test before
// its folder goes); nothing is left to a static destructor.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace sys {

class Thread;

class AppendWriter {
 public:
  // What may wait in the queue before texts are dropped.
  static constexpr size_t kMaxQueuedBytes = 1 << 20;
  static constexpr size_t kMaxQueuedJobs = 256;
  // How often what was written is flushed to the disk.
  static constexpr int64_t kFlushEveryMs = 3000;
  // A write or flush of the disk taking longer than this: the disk does not answer.
  static constexpr int64_t kOverdueMs = 5000;

  AppendWriter();
  ~AppendWriter();  // Stop()
  AppendWriter(const AppendWriter&) = delete;
  AppendWriter& operator=(const AppendWriter&) = delete;

  // Starts the thread; from here on this writer serves the process. False (the reason in *error)
  // when no thread can be started or it runs already.
  bool Start(std::string* error = nullptr);
  // Hands the process back to writing in place, writes what is still queued, flushes it and ends
  // the thread. It waits for the disk: the last lines before an exit are the ones most wanted.
  void Stop();

  bool Append(const std::string& path, const std::string& text);
  bool Run(std::function<bool()> job);
  // Texts dropped since the start because the queue was full.
  size_t Dropped() const;
  // The writer has been waiting on the disk for longer than kOverdueMs (program clock).
  bool Overdue() const;
  // Waits (real time, at most `ms`) until everything handed over is written and no flush is due
  // by the program clock: true when so. For tests and for whoever must read the files.
  bool WaitIdle(int64_t ms);

 private:
  struct Item {
    std::string path;  // empty: a job
    std::string text;
    std::function<bool()> job;
  };
  void Loop();
  void Write(std::deque<Item>& batch);
  void Flush(const std::set<std::string>& paths);
  void QueueDroppedNote(const std::string& path);  // under mu_
  bool Due() const;                                // under mu_

  mutable std::mutex mu_;
  std::condition_variable_any wake_;
  std::condition_variable_any idle_;
  std::deque<Item> queue_;
  size_t queuedBytes_ = 0, queuedJobs_ = 0;
  std::map<std::string, size_t> droppedFor_;  // per file, not yet told in it
  size_t dropped_ = 0;
  std::set<std::string> dirty_;  // written since the last flush
  int64_t nextFlush_ = -1;
  int64_t busySince_ = -1;  // program-clock tick of the disk operation in progress
  bool working_ = false;
  bool stop_ = false;
  std::unique_ptr<Thread> thread_;
};

// Hands text for the end of `path` to the process's writer: true when queued, false when dropped
// (its queue is full). With no writer running it is appended here, as AppendToFile does, one
// caller at a time.
bool QueueAppend(const std::string& path, const std::string& text);
// Runs `job` on the writer's thread after everything handed over before it: true when queued,
// false when dropped. With no writer running it runs here and its own answer is returned.
bool QueueFileJob(std::function<bool()> job);
// Whether a writer serves the process now.
bool AppendWriterServing();
// Whether the process's writer has been waiting on the disk for longer than its limit.
bool AppendDiskOverdue();

}  // namespace sys
