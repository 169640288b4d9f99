#include "printing/print_line.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/sys/thread.h"
#include "platform/ui/app.h"
#include "printing/print_hint_dlg.h"
#include "printing/print_job.h"

namespace {

struct Job {
  ui::WindowHandle screen;
  std::function<void()> run;
  ReportWords words;
};

struct Line {
  std::mutex lock;
  std::deque<Job> waiting;
  ReportWords running;                                // the words of the job on its way (empty: none, or no report)
  bool runningReport = false;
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
      line.running = job.words;
      line.runningReport = !job.words.notPrinted.empty();
    }
    RunPrintJob(job.screen, job.run);
    std::lock_guard<std::mutex> g(line.lock);
    line.runningReport = false;
  }
}

}  // namespace

bool QueuePrintJob(ui::WindowHandle screen, std::function<void()> job, ReportWords words) {
  Line& line = TheLine();
  std::lock_guard<std::mutex> g(line.lock);
  line.waiting.push_back(Job{screen, std::move(job), std::move(words)});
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

bool PrintJobsWaiting() {
  Line& line = TheLine();
  std::lock_guard<std::mutex> g(line.lock);
  return !line.waiting.empty();
}

std::vector<LeftPrintJob> LeavePrintJobs() {
  Line& line = TheLine();
  std::vector<LeftPrintJob> left;
  std::deque<Job> waiting;
  {
    std::lock_guard<std::mutex> g(line.lock);
    if (line.runningReport) left.push_back({line.running, true});
    line.runningReport = false;  // told here: not again
    waiting.swap(line.waiting);
  }
  for (const Job& job : waiting) {
    if (!job.words.notPrinted.empty()) left.push_back({job.words, false});
    // The screen that handed it over hears it ended (nothing runs it now).
    ui::PostMessageTo(job.screen, WM_PRINT_PROGRESS, 0, 0);
  }
  return left;
}
