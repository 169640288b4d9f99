#include "printing/print_line.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/sys/thread.h"
#include "printing/print_job.h"

namespace {

struct Job {
  ui::WindowHandle screen;
  std::function<void()> run;
};

struct Line {
  std::mutex lock;
  std::deque<Job> waiting;
  bool active = false;                                // a worker takes the waiting jobs until none is left
  sys::Event idle{true, true};                        // set while nothing is queued or running
  std::vector<std::unique_ptr<sys::Thread>> workers;  // the running one and any on their way out
};

// Lives for the whole process: the program's end finishes it, no static destructor does.
Line& TheLine() {
  static Line* line = new Line;
  return *line;
}

void Work() {
  Line& line = TheLine();
  for (;;) {
    Job job;
    {
      std::lock_guard<std::mutex> g(line.lock);
      if (line.waiting.empty()) {
        line.active = false;
        line.idle.Set();
        return;
      }
      job = std::move(line.waiting.front());
      line.waiting.pop_front();
    }
    RunPrintJob(job.screen, job.run);
  }
}

}  // namespace

bool QueuePrintJob(ui::WindowHandle screen, std::function<void()> job) {
  Line& line = TheLine();
  std::lock_guard<std::mutex> g(line.lock);
  line.waiting.push_back(Job{screen, std::move(job)});
  line.idle.Reset();
  if (line.active) return true;
  // Workers that have ended are let go; one on its way out ends in a moment on its own.
  std::erase_if(line.workers, [](const std::unique_ptr<sys::Thread>& t) { return !t->IsRunning(); });
  auto worker = std::make_unique<sys::Thread>();
  if (!worker->Start(Work)) {
    line.waiting.pop_back();
    if (line.waiting.empty()) line.idle.Set();
    return false;
  }
  line.active = true;
  line.workers.push_back(std::move(worker));
  return true;
}

bool FinishPrintJobs(int64_t timeoutMs) {
  Line& line = TheLine();
  for (;;) {
    if (!line.idle.Wait(timeoutMs)) return false;
    std::vector<std::unique_ptr<sys::Thread>> workers;
    {
      std::lock_guard<std::mutex> g(line.lock);
      if (line.active) continue;  // a job queued meanwhile: wait for it too
      workers.swap(line.workers);
    }
    // Each has found the line empty: it is on its way out.
    for (auto& w : workers) w->Join();
    return true;
  }
}

bool PrintJobsPending() {
  Line& line = TheLine();
  std::lock_guard<std::mutex> g(line.lock);
  return line.active || !line.waiting.empty();
}
