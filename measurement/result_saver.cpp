#include "measurement/result_saver.h"

#include <system_error>
#include <utility>

#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "core/write_log.h"
#include "platform/ui/app.h"

namespace measurement {

bool ResultSaver::Start(std::function<void(CADOConn& conn)> job, ui::WindowHandle screen, uint32_t doneMessage) {
  if (!Done()) return false;
  std::unique_lock<std::mutex> l(mu_);
  if (!thread_.joinable()) {
    stop_ = false;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;
    }
  }
  done_.store(false, std::memory_order_release);
  job_ = std::move(job);
  screen_ = screen;
  doneMessage_ = doneMessage;
  l.unlock();
  cv_.notify_all();
  return true;
}

void ResultSaver::Run() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    cv_.wait(l, [&] { return stop_ || job_; });
    if (!job_) return;  // stopped with nothing in hand
    std::function<void(CADOConn& conn)> job = std::move(job_);
    job_ = nullptr;
    const ui::WindowHandle screen = screen_;
    const uint32_t message = doneMessage_;
    l.unlock();
    {
      // Store errors of the save go to the log, as the count's do: the screen tells the operator
      // what the save left, never a box from here.
      const DbErrorDiversion quiet([](const std::string& text) { WriteLog(text); });
      // The thread's kept connection (opened at the first save, or anew when the store's file
      // was replaced): nothing is opened per save.
      CADOConn conn;
      job(conn);
      conn.Disconnect();
    }
    l.lock();
    done_.store(true, std::memory_order_release);
    cv_.notify_all();
    l.unlock();
    ui::PostMessageTo(screen, message, 0, 0);
    l.lock();
  }
}

void ResultSaver::Wait() {
  std::unique_lock<std::mutex> l(mu_);
  cv_.wait(l, [&] { return done_.load(std::memory_order_acquire); });
}

void ResultSaver::Stop() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  // The job in hand is taken and finished before the thread sees the stop.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool ResultSaver::Running() const {
  std::lock_guard<std::mutex> l(mu_);
  return thread_.joinable() && !stop_;
}

}  // namespace measurement
