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
//
// A stop can be given a limit (the program's end: a frozen disk must not keep it from ending).
// A thread still waiting on the disk then is left to end on its own: everything it uses is its
// own, so the writer object may die under it; what it still holds is written if the disk answers
// before the process ends. While such a thread waits, nothing is written in place either (the
// caller would wait on the same disk): texts handed over then are dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
  // A thread an earlier StopWithin left running is waited for.
  void Stop();
  // The same, waiting at most `ms` (program clock) for the thread to end. Returns the number of
  // texts handed over and not yet written when the limit passed (0 when the thread ended); the
  // thread is then left running on its own (Left()).
  size_t StopWithin(int64_t ms);
  // A stop's limit passed with the thread still waiting on the disk, and it has not ended since.
  bool Left() const;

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
  struct State;  // shared with the thread, which may outlive this object (StopWithin)
  std::shared_ptr<State> state_;
  std::unique_ptr<Thread> thread_;
};

// Waits (real time, at most `ms`) until every writer thread a stop left running has ended: true
// when none runs. For tests, which must not end before a thread they started.
bool WaitForLeftWriters(int64_t ms);

// Hands text for the end of `path` to the process's writer: true when queued, false when dropped
// (its queue is full). With no writer running it is appended here, as AppendToFile does, one
// caller at a time; not while a writer left by a stop still waits on the disk (dropped).
bool QueueAppend(const std::string& path, const std::string& text);
// Runs `job` on the writer's thread after everything handed over before it: true when queued,
// false when dropped. With no writer running it runs here and its own answer is returned (not
// while a writer left by a stop still waits on the disk: false).
bool QueueFileJob(std::function<bool()> job);
// Whether a writer serves the process now.
bool AppendWriterServing();
// Whether the process's writer has been waiting on the disk for longer than its limit.
bool AppendDiskOverdue();

}  // namespace sys
