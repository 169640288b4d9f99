#include "measurement/screen/result_saver.h"

#include <system_error>
#include <utility>

#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "core/write_log.h"
#include "platform/ui/app.h"

namespace measurement {

bool ResultSaver::Start(std::function<void(CADOConn& conn)> job, ui::WindowHandle screen, uint32_t doneMessage) {
  if (!Done()) return false;
  // The thread of the last job has posted its end already; it is joined here before another.
  Wait();
  done_.store(false, std::memory_order_release);
  try {
    thread_ = std::thread([this, job = std::move(job), screen, doneMessage] {
      {
        // Store errors of the save go to the log, as the count's do: the screen tells the operator
        // what the save left, never a box from here.
        const DbErrorDiversion quiet([](const std::string& text) { WriteLog(text); });
        CADOConn conn;
        job(conn);
        conn.Disconnect();
      }
      done_.store(true, std::memory_order_release);
      ui::PostMessageTo(screen, doneMessage, 0, 0);
    });
  } catch (const std::system_error&) {
    done_.store(true, std::memory_order_release);
    return false;
  }
  return true;
}

void ResultSaver::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace measurement
