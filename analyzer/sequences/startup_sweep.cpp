/*
 * Runs the start-up sweep of stored results: the purge of the oldest days is stepped to its end
 * first, then the pass over raw records that no row names, and last one removal of raw records is
 * queued for the rewrite worker. Which keys that removal takes depends on whether the pass could
 * prove its orphans. A failed rewrite is logged and told to the operator at the start-up's end, in
 * the text of the current language. SweepStoreInPlace runs the same sweep at once on a connection
 * of its own.
 */
#include "analyzer/sequences/startup_sweep.h"

#include <vector>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/sequences/startup_store.h"
#include "core/ado_conn.h"
#include "core/data_store.h"
#include "core/startup_notices.h"
#include "core/app_settings.h"
#include "core/write_log.h"

namespace analyzer {
namespace {
// One watch shared by every sweep; it is set through the static SetStepWatch and called only by a
// Step that still has work to do.
std::function<void()> g_stepWatch;
}  // namespace

// Indexes 0, 2, 3 and 4 have their own text; any other index, 1 included, gets the English one.
std::string RawRewriteFailedText(int language, const std::string& error) {
  switch (language) {
    case 0:
      return "无法重写原始数据文件（TD.dat、TDI.dat）：" + error +
             "\n磁盘可能已满。文件保持原样，未丢失任何数据；请释放磁盘空间，下次启动时将再次尝试。";
    case 2:
      return "No se pudieron reescribir los archivos de datos brutos (TD.dat, TDI.dat): " + error +
             "\nEl disco puede estar lleno. Los archivos quedan como estaban, no se perdió nada; libere espacio en el "
             "disco: se intentará de nuevo en el próximo inicio.";
    case 3:
      return "Les fichiers de données brutes (TD.dat, TDI.dat) n'ont pas pu être réécrits : " + error +
             "\nLe disque est peut-être plein. Les fichiers restent tels quels, rien n'est perdu ; libérez de la "
             "place sur le disque : un nouvel essai aura lieu au prochain démarrage.";
    case 4:
      return "Не вдалося перезаписати файли необроблених даних (TD.dat, TDI.dat): " + error +
             "\nМожливо, диск заповнений. Файли залишено як були, нічого не втрачено; звільніть місце на диску: "
             "наступна спроба буде під час наступного запуску.";
    default:
      return "The raw data files (TD.dat, TDI.dat) could not be rewritten: " + error +
             "\nThe disk may be full. The files stay as they were and nothing is lost; free space on the disk: "
             "the next start tries again.";
  }
}

void StartupSweep::SetStepWatch(std::function<void()> watch) { g_stepWatch = std::move(watch); }

StartupSweep::StartupSweep(CADOConn& conn, int& personCount, std::string folder)
    : folder_(std::move(folder)), purge_(conn, personCount), orphans_(conn, folder_) {}

bool StartupSweep::Step() {
  if (done_) return false;
  if (g_stepWatch) g_stepWatch();
  // The step that ends the purge still returns true, so the orphan pass starts on the next call.
  if (purging_) {
    purging_ = purge_.Step();
    return true;
  }
  // A store this start made holds no results: every record would look like one of no result.
  if (DataStoreMadeAtStart()) {
    WriteLog("Raw records of no result are not looked for: the data store was made new at this start");
    done_ = true;
    return false;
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
  // When the orphans are proven, the purged rows' keys are dropped: their records are already
  // among the orphans. Otherwise only the purged rows' records are removed, named by their day
  // range.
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
    // The callback runs after this method has returned, so `what` is captured by value.
    QueueRawRemoval(folder_, std::move(keys), [what](bool ok, const std::string& error) {
      if (ok) return;
      WriteLog("Removing " + what + " failed: " + error);
      TellAtStartupEnd(RawRewriteFailedText(AppSettings.LanguageIndex, error));
    });
  }
}

void SweepStoreInPlace(const std::string& folder) {
  // The premises of the start-up's own sweep: a store that passed the check (the sweep itself
  // takes no raw record beside a store made new at this start).
  if (StoreLeftAsItIs()) return;
  CADOConn conn;
  int todayCount = 0, personCount = 0;
  CountPersons(conn, TodayText(), &todayCount, &personCount);
  // The sweep is a temporary: Finish runs it to its end before the connection is closed, and
  // FinishRawRewrites then waits for the queued rewrite.
  StartupSweep(conn, personCount, folder).Finish();
  conn.Disconnect();
  FinishRawRewrites();
}

}  // namespace analyzer
