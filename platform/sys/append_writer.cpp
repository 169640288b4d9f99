#include "platform/sys/append_writer.h"

#include <fcntl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/thread.h"

namespace sys {
namespace {

std::mutex g_servingLock;  // which writer serves the process
AppendWriter* g_serving = nullptr;
std::mutex g_inPlaceLock;  // no writer: one caller at a time keeps lines whole

// The writer threads a stop left waiting on the disk. Never destroyed: such a thread may end
// while the process's static objects are being destroyed.
struct LeftThreads {
  std::mutex mu;
  std::condition_variable cv;
  int running = 0;
};
LeftThreads& LeftOnes() {
  static LeftThreads* left = new LeftThreads;
  return *left;
}
bool AnyLeftRunning() {
  std::lock_guard<std::mutex> g(LeftOnes().mu);
  return LeftOnes().running > 0;
}

std::string DroppedNote(size_t n) {
  char line[96];
  std::snprintf(line, sizeof line, "\n--- %zu records not written: the disk did not take them in time ---\n", n);
  return line;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Everything the thread uses: it holds a share of it, so a thread left by a stop never reads an
// object that died.
struct AppendWriter::State {
  struct Item {
    std::string path;  // empty: a job
    std::string text;
    std::function<bool()> job;
    size_t texts = 0;  // texts handed over that this item writes
  };
  void Loop();
  void Write(std::deque<Item>& batch);
  void Flush(const std::set<std::string>& paths);
  void QueueDroppedNote(const std::string& path);  // under mu
  bool Due() const;                                // under mu

  mutable std::mutex mu;
  std::condition_variable_any wake;
  std::condition_variable_any idle;
  std::deque<Item> queue;
  size_t queuedBytes = 0, queuedJobs = 0;
  std::map<std::string, size_t> droppedFor;  // per file, not yet told in it
  size_t dropped = 0;
  size_t unwritten = 0;          // texts handed over and not yet written
  std::set<std::string> dirty;   // written since the last flush
  int64_t nextFlush = -1;
  int64_t busySince = -1;  // program-clock tick of the disk operation in progress
  bool working = false;
  bool stop = false;
  bool ended = false;  // the thread's function has returned
  bool left = false;   // counted among the left threads until it ends
};

AppendWriter::AppendWriter() : state_(std::make_shared<State>()) {}

AppendWriter::~AppendWriter() {
  // A thread left by a stop goes on alone; dropping its handle does not wait for it.
  if (!Left()) Stop();
}

bool AppendWriter::Start(std::string* error) {
  if (thread_) {
    if (error) *error = "the writer runs already";
    return false;
  }
  {
    std::lock_guard<std::mutex> g(state_->mu);
    state_->stop = false;
    state_->ended = false;
  }
  auto thread = std::make_unique<Thread>();
  std::shared_ptr<State> state = state_;
  if (!thread->Start([state] { state->Loop(); }, error)) return false;
  thread_ = std::move(thread);
  std::lock_guard<std::mutex> g(g_servingLock);
  g_serving = this;
  return true;
}

void AppendWriter::Stop() { StopWithin(kWaitForever); }

size_t AppendWriter::StopWithin(int64_t ms) {
  {
    std::lock_guard<std::mutex> g(g_servingLock);
    if (g_serving == this) g_serving = nullptr;
  }
  if (!thread_) return 0;
  {
    std::lock_guard<std::mutex> g(state_->mu);
    state_->stop = true;
  }
  state_->wake.notify_all();
  if (thread_->Join(ms)) {
    thread_.reset();
    return 0;
  }
  std::lock_guard<std::mutex> g(state_->mu);
  // It may have ended in the meantime; else it is counted until it does.
  if (!state_->ended && !state_->left) {
    state_->left = true;
    std::lock_guard<std::mutex> l(LeftOnes().mu);
    ++LeftOnes().running;
  }
  return state_->ended ? 0 : state_->unwritten;
}

bool AppendWriter::Left() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->left && !state_->ended;
}

bool AppendWriter::State::Due() const {
  return !dirty.empty() && nextFlush >= 0 && Clock::TickMs() >= nextFlush;
}

void AppendWriter::State::QueueDroppedNote(const std::string& path) {
  auto it = droppedFor.find(path);
  if (it == droppedFor.end()) return;
  Item note{path, DroppedNote(it->second), {}, 0};
  queuedBytes += note.text.size();
  queue.push_back(std::move(note));
  droppedFor.erase(it);
}

bool AppendWriter::Append(const std::string& path, const std::string& text) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (s.queuedBytes + text.size() > kMaxQueuedBytes) {
      ++s.dropped;
      ++s.droppedFor[path];
      return false;
    }
    // Told where the gap is, before what follows it.
    s.QueueDroppedNote(path);
    s.queuedBytes += text.size();
    ++s.unwritten;
    s.queue.push_back({path, text, {}, 1});
  }
  s.wake.notify_all();
  return true;
}

bool AppendWriter::Run(std::function<bool()> job) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (s.queuedJobs >= kMaxQueuedJobs) {
      ++s.dropped;
      return false;
    }
    ++s.queuedJobs;
    s.queue.push_back({std::string(), std::string(), std::move(job), 0});
  }
  s.wake.notify_all();
  return true;
}

size_t AppendWriter::Dropped() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->dropped;
}

bool AppendWriter::Overdue() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->busySince >= 0 && Clock::TickMs() - state_->busySince > kOverdueMs;
}

bool AppendWriter::WaitIdle(int64_t ms) {
  State& s = *state_;
  std::unique_lock<std::mutex> g(s.mu);
  return s.idle.wait_for(g, std::chrono::milliseconds(ms),
                         [&] { return s.queue.empty() && s.droppedFor.empty() && !s.working && !s.Due(); });
}

void AppendWriter::State::Write(std::deque<Item>& batch) {
  while (!batch.empty()) {
    Item item = std::move(batch.front());
    batch.pop_front();
    if (item.job) {
      item.job();
      continue;
    }
    // The texts for one file that follow each other go down in one write.
    while (!batch.empty() && !batch.front().job && batch.front().path == item.path) {
      item.text += batch.front().text;
      item.texts += batch.front().texts;
      batch.pop_front();
    }
    AppendToFile(item.path, item.text);
    std::lock_guard<std::mutex> g(mu);
    unwritten -= item.texts;
    dirty.insert(item.path);
    if (nextFlush < 0) nextFlush = Clock::TickMs() + kFlushEveryMs;
  }
}

void AppendWriter::State::Flush(const std::set<std::string>& paths) {
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    File f;
    // A file deleted since it was written has nothing left to keep.
    if (!f.Open(path, O_RDONLY)) continue;
    f.Sync();
    f.Close();
    // A file created since the last flush is found after a cut only once its folder is flushed.
    folders.insert(FolderOf(path));
  }
  for (const std::string& folder : folders) SyncFolder(folder);
}

void AppendWriter::State::Loop() {
  std::unique_lock<std::mutex> g(mu);
  for (;;) {
    const auto ready = [&] { return !queue.empty() || !droppedFor.empty() || stop || Due(); };
    if (dirty.empty()) wake.wait(g, ready);
    else Clock::WaitUntil(wake, g, nextFlush, ready);

    std::deque<Item> batch;
    batch.swap(queue);
    queuedBytes = 0;
    queuedJobs = 0;
    // The queue has drained: the files that lost texts say how many, also when nothing follows.
    while (!droppedFor.empty()) QueueDroppedNote(droppedFor.begin()->first);
    for (Item& note : queue) batch.push_back(std::move(note));
    queue.clear();
    queuedBytes = 0;

    std::set<std::string> flush;
    const bool last = stop;
    working = true;
    busySince = Clock::TickMs();
    g.unlock();
    Write(batch);
    g.lock();
    if (Due() || last) {
      flush.swap(dirty);
      nextFlush = -1;
      busySince = Clock::TickMs();
      g.unlock();
      Flush(flush);
      g.lock();
    }
    busySince = -1;
    working = false;
    idle.notify_all();
    if (last && queue.empty()) break;
  }
  ended = true;
  if (left) {
    std::lock_guard<std::mutex> l(LeftOnes().mu);
    --LeftOnes().running;
    LeftOnes().cv.notify_all();
  }
}

bool WaitForLeftWriters(int64_t ms) {
  std::unique_lock<std::mutex> g(LeftOnes().mu);
  return LeftOnes().cv.wait_for(g, std::chrono::milliseconds(ms), [] { return LeftOnes().running == 0; });
}

bool QueueAppend(const std::string& path, const std::string& text) {
  {
    std::lock_guard<std::mutex> g(g_servingLock);
    if (g_serving != nullptr) return g_serving->Append(path, text);
  }
  if (AnyLeftRunning()) return false;
  std::lock_guard<std::mutex> g(g_inPlaceLock);
  return AppendToFile(path, text);
}

bool QueueFileJob(std::function<bool()> job) {
  {
    std::lock_guard<std::mutex> g(g_servingLock);
    if (g_serving != nullptr) return g_serving->Run(std::move(job));
  }
  if (AnyLeftRunning()) return false;
  return job();
}

bool AppendWriterServing() {
  std::lock_guard<std::mutex> g(g_servingLock);
  return g_serving != nullptr;
}

bool AppendDiskOverdue() {
  std::lock_guard<std::mutex> g(g_servingLock);
  return g_serving != nullptr && g_serving->Overdue();
}

}  // namespace sys
