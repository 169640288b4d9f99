#include "analyzer/sequences/startup_sweep.h"

#include <vector>

#include "analyzer/raw_rewrite_queue.h"
#include "core/write_log.h"

namespace analyzer {
namespace {
std::function<void()> g_stepWatch;
}  // namespace

void StartupSweep::SetStepWatch(std::function<void()> watch) { g_stepWatch = std::move(watch); }

StartupSweep::StartupSweep(CADOConn& conn, int& personCount, std::string folder)
    : folder_(std::move(folder)), purge_(conn, personCount), orphans_(conn, folder_) {}

bool StartupSweep::Step() {
  if (done_) return false;
  if (g_stepWatch) g_stepWatch();
  if (purging_) {
    purging_ = purge_.Step();
    return true;
  }
  if (orphans_.Step()) return true;
  QueueRemoval();
  done_ = true;
  return false;
}

void StartupSweep::Finish() {
  while (Step()) {
  }
}

void StartupSweep::QueueRemoval() {
  std::vector<std::string> purged = purge_.TakeKeys();
  std::vector<std::string> orphans = orphans_.TakeOrphans();
  std::vector<std::string> keys;
  std::string what;
  if (orphans_.proven()) {
    // The purged rows' records are among them: no row names them any more.
    if (!orphans.empty()) what = OrphansText(orphans.size(), orphans);
    keys = std::move(orphans);
  } else {
    LogOrphanRemoval(orphans_, {}, 0);
    if (!purged.empty()) what = "the raw records of " + purge_.DayRange();
    keys = std::move(purged);
  }
  if (!keys.empty()) {
    WriteLog("Removing " + what);
    QueueRawRemoval(folder_, std::move(keys), [what](bool ok, const std::string& error) {
      if (!ok) WriteLog("Removing " + what + " failed: " + error);
    });
  }
}

}  // namespace analyzer
