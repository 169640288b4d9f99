#include "platform/sys/append_writer.h"

#include <fcntl.h>

#include <chrono>
#include <cstdio>

#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/thread.h"

namespace sys {
namespace {

std::mutex g_servingLock;  // which writer serves the process
AppendWriter* g_serving = nullptr;
std::mutex g_inPlaceLock;  // no writer: one caller at a time keeps lines whole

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

AppendWriter::AppendWriter() = default;

AppendWriter::~AppendWriter() { Stop(); }

bool AppendWriter::Start(std::string* error) {
  if (thread_) {
    if (error) *error = "the writer runs already";
    return false;
  }
  {
    std::lock_guard<std::mutex> g(mu_);
    stop_ = false;
  }
  auto thread = std::make_unique<Thread>();
  if (!thread->Start([this] { Loop(); }, error)) return false;
  thread_ = std::move(thread);
  std::lock_guard<std::mutex> g(g_servingLock);
  g_serving = this;
  return true;
}

void AppendWriter::Stop() {
  {
    std::lock_guard<std::mutex> g(g_servingLock);
    if (g_serving == this) g_serving = nullptr;
  }
  if (!thread_) return;
  {
    std::lock_guard<std::mutex> g(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_->Join();
  thread_.reset();
}

bool AppendWriter::Due() const {
  return !dirty_.empty() && nextFlush_ >= 0 && Clock::TickMs() >= nextFlush_;
}

void AppendWriter::QueueDroppedNote(const std::string& path) {
  auto it = droppedFor_.find(path);
  if (it == droppedFor_.end()) return;
  Item note{path, DroppedNote(it->second), {}};
  queuedBytes_ += note.text.size();
  queue_.push_back(std::move(note));
  droppedFor_.erase(it);
}

bool AppendWriter::Append(const std::string& path, const std::string& text) {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (queuedBytes_ + text.size() > kMaxQueuedBytes) {
      ++dropped_;
      ++droppedFor_[path];
      return false;
    }
    // Told where the gap is, before what follows it.
    QueueDroppedNote(path);
    queuedBytes_ += text.size();
    queue_.push_back({path, text, {}});
  }
  wake_.notify_all();
  return true;
}

bool AppendWriter::Run(std::function<bool()> job) {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (queuedJobs_ >= kMaxQueuedJobs) {
      ++dropped_;
      return false;
    }
    ++queuedJobs_;
    queue_.push_back({std::string(), std::string(), std::move(job)});
  }
  wake_.notify_all();
  return true;
}

size_t AppendWriter::Dropped() const {
  std::lock_guard<std::mutex> g(mu_);
  return dropped_;
}

bool AppendWriter::Overdue() const {
  std::lock_guard<std::mutex> g(mu_);
  return busySince_ >= 0 && Clock::TickMs() - busySince_ > kOverdueMs;
}

bool AppendWriter::WaitIdle(int64_t ms) {
  std::unique_lock<std::mutex> g(mu_);
  return idle_.wait_for(g, std::chrono::milliseconds(ms),
                        [&] { return queue_.empty() && droppedFor_.empty() && !working_ && !Due(); });
}

void AppendWriter::Write(std::deque<Item>& batch) {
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
      batch.pop_front();
    }
    AppendToFile(item.path, item.text);
    std::lock_guard<std::mutex> g(mu_);
    dirty_.insert(item.path);
    if (nextFlush_ < 0) nextFlush_ = Clock::TickMs() + kFlushEveryMs;
  }
}

void AppendWriter::Flush(const std::set<std::string>& paths) {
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

void AppendWriter::Loop() {
  std::unique_lock<std::mutex> g(mu_);
  for (;;) {
    const auto ready = [&] { return !queue_.empty() || !droppedFor_.empty() || stop_ || Due(); };
    if (dirty_.empty()) wake_.wait(g, ready);
    else Clock::WaitUntil(wake_, g, nextFlush_, ready);

    std::deque<Item> batch;
    batch.swap(queue_);
    queuedBytes_ = 0;
    queuedJobs_ = 0;
    // The queue has drained: the files that lost texts say how many, also when nothing follows.
    while (!droppedFor_.empty()) QueueDroppedNote(droppedFor_.begin()->first);
    for (Item& note : queue_) batch.push_back(std::move(note));
    queue_.clear();
    queuedBytes_ = 0;

    std::set<std::string> flush;
    const bool last = stop_;
    working_ = true;
    busySince_ = Clock::TickMs();
    g.unlock();
    Write(batch);
    g.lock();
    if (Due() || last) {
      flush.swap(dirty_);
      nextFlush_ = -1;
      busySince_ = Clock::TickMs();
      g.unlock();
      Flush(flush);
      g.lock();
    }
    busySince_ = -1;
    working_ = false;
    idle_.notify_all();
    if (last && queue_.empty()) return;
  }
}

bool QueueAppend(const std::string& path, const std::string& text) {
  {
    std::lock_guard<std::mutex> g(g_servingLock);
    if (g_serving != nullptr) return g_serving->Append(path, text);
  }
  std::lock_guard<std::mutex> g(g_inPlaceLock);
  return AppendToFile(path, text);
}

bool QueueFileJob(std::function<bool()> job) {
  {
    std::lock_guard<std::mutex> g(g_servingLock);
    if (g_serving != nullptr) return g_serving->Run(std::move(job));
  }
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
