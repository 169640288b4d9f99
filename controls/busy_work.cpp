#include "controls/busy_work.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/testing_popup.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace {

constexpr uint32_t WM_BUSY_WORK_DONE = ui::WM_USER + 0x2B2;
constexpr int kExtraWidth = 90;  // dialog units beyond the testing pop-up's

// The threads of work given up, still waiting on a disk; the program waits for them at its end.
std::mutex g_givenUpLock;
std::vector<std::unique_ptr<sys::Thread>> g_givenUp;

// What the worker uses: its own, so that work given up outlives the pop-up safely.
struct Job {
  std::function<void()> work;
  std::shared_ptr<sys::IoWatch> watch;
};

class CBusyWork : public CTesting {
 public:
  CBusyWork(ui::Window* owner, const std::string& what, const std::function<void()>& work, const BusyLimits* limits)
      : CTesting(IDD_BUSY_WORK, what, owner), what_(what), job_(std::make_shared<Job>()), limits_(limits) {
    job_->work = work;
    if (limits_) job_->watch = std::make_shared<sys::IoWatch>();
  }

  // Whether the work ran on the worker (false: it is still to be done).
  bool Ran() const { return started_; }
  bool GivenUp() const { return givenUp_; }
  // The operation that did not answer, once given up.
  const sys::IoPlace& Silent() const { return silent_; }
  // The worker has ended (a quit can end the pop-up's loop before it has).
  void Finish() { worker_->Join(); }
  // The worker of work given up, to be waited for later.
  std::unique_ptr<sys::Thread> TakeWorker() { return std::move(worker_); }

  // The program is ending (its quit ended the pop-up's loop) while watched work runs: the work
  // is waited for as long as its durable operations go on, and given up as at the give-up limit
  // once none has started for the quiet limit, so a place that does not answer never holds the
  // program's end. False when it was given up.
  bool EndWhileAnswering() {
    uint64_t seen = job_->watch->operations.load();
    int64_t lastProgressMs = sys::Clock::TickMs();
    while (!worker_->Join(kEndSliceMs)) {
      const uint64_t ops = job_->watch->operations.load();
      const int64_t now = sys::Clock::TickMs();
      if (ops != seen) {
        seen = ops;
        lastProgressMs = now;
      } else if (now - lastProgressMs >= limits_->quietMs) {
        silent_ = job_->watch->Last();
        givenUp_ = true;
        job_->watch->ended = true;
        return false;
      }
    }
    return true;
  }

 protected:
  bool OnInitDialog() override {
    CTesting::OnInitDialog();
    const ui::WindowHandle me = Handle();
    std::shared_ptr<Job> job = job_;
    lastOperations_ = 0;
    lastProgressMs_ = sys::Clock::TickMs();
    started_ = worker_->Start([job, me] {
      if (job->watch) sys::WatchThreadIo(job->watch);
      job->work();
      sys::WatchThreadIo(nullptr);
      ui::PostMessageTo(me, WM_BUSY_WORK_DONE, 0, 0);
    });
    if (!started_) EndDialog(ui::IDCANCEL);
    return true;
  }
  void OnTimer(uintptr_t id) override {
    CTesting::OnTimer(id);
    if (limits_ && !givenUp_) Watch();
  }
  ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override {
    if (msg == WM_BUSY_WORK_DONE) {
      if (!givenUp_) EndDialog(ui::IDOK);
      return 0;
    }
    return CTesting::WindowProc(msg, w, l);
  }

 private:
  // A durable operation started since the last look is progress; none for long is a place
  // that does not answer.
  void Watch() {
    const int64_t now = sys::Clock::TickMs();
    const uint64_t ops = job_->watch->operations.load();
    if (ops != lastOperations_) {
      lastOperations_ = ops;
      lastProgressMs_ = now;
      if (quietShown_) {
        quietShown_ = false;
        SetWord(what_);
      }
      return;
    }
    const int64_t quiet = now - lastProgressMs_;
    if (quiet >= limits_->giveUpMs) {
      silent_ = job_->watch->Last();
      givenUp_ = true;
      job_->watch->ended = true;
      EndDialog(ui::IDCANCEL);
    } else if (quiet >= limits_->quietMs && !quietShown_) {
      quietShown_ = true;
      SetWord(limits_->quietFor ? limits_->quietFor(job_->watch->Last()) : limits_->quiet);
    }
  }

  static constexpr int64_t kEndSliceMs = 250;

  std::string what_;
  std::shared_ptr<Job> job_;
  const BusyLimits* limits_;
  std::unique_ptr<sys::Thread> worker_ = std::make_unique<sys::Thread>();
  bool started_ = false;
  bool givenUp_ = false;
  sys::IoPlace silent_;
  bool quietShown_ = false;
  uint64_t lastOperations_ = 0;
  int64_t lastProgressMs_ = 0;
};

bool Run(ui::Window* owner, const std::string& what, const std::function<void()>& work, const BusyLimits* limits,
         sys::IoPlace* silent) {
  if (!ui::IsInitialized() || !ui::IsUiThread()) {
    work();
    return true;
  }
  if (!ui::Resources::FindDialog(IDD_BUSY_WORK)) ui::Resources::AddDialog(IDD_BUSY_WORK, BusyWorkTemplate());
  CBusyWork popup(owner, what, work, limits);
  popup.DoModal();
  if (limits && popup.Ran() && !popup.GivenUp() && ui::IsQuitPending()) popup.EndWhileAnswering();
  if (popup.GivenUp()) {
    if (silent) *silent = popup.Silent();
    std::lock_guard<std::mutex> g(g_givenUpLock);
    g_givenUp.push_back(popup.TakeWorker());
    return false;
  }
  popup.Finish();
  if (!popup.Ran()) work();
  return true;
}

}  // namespace

ui::DialogTemplate BusyWorkTemplate() {
  ui::DialogTemplate t = TestingTemplate();
  t.cx += kExtraWidth;
  for (ui::ControlTemplate& c : t.controls)
    if (c.id == IDC_TESTING_FRAME || c.id == IDC_TESTING_LABEL) c.cx += kExtraWidth;
  return t;
}

void RunWhileBusy(ui::Window* owner, const std::string& what, const std::function<void()>& work) {
  Run(owner, what, work, nullptr, nullptr);
}

bool RunWhileBusy(ui::Window* owner, const std::string& what, const std::function<void()>& work,
                  const BusyLimits& limits, sys::IoPlace* silent) {
  return Run(owner, what, work, &limits, silent);
}

bool EndGivenUpBusyWork(int64_t withinMs) {
  std::vector<std::unique_ptr<sys::Thread>> threads;
  {
    std::lock_guard<std::mutex> g(g_givenUpLock);
    threads.swap(g_givenUp);
  }
  const int64_t deadline = sys::Clock::TickMs() + withinMs;
  std::vector<std::unique_ptr<sys::Thread>> left;
  for (auto& t : threads) {
    const int64_t remaining = withinMs < 0 ? sys::kWaitForever : std::max<int64_t>(0, deadline - sys::Clock::TickMs());
    if (!t->Join(remaining)) left.push_back(std::move(t));
  }
  // Those still waiting on their disk stay listed, for a later wait.
  std::lock_guard<std::mutex> g(g_givenUpLock);
  for (auto& t : left) g_givenUp.push_back(std::move(t));
  return left.empty();
}
