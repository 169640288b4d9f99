#include "core/ado_conn.h"

#include <chrono>

#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/store_waits.h"
#include "platform/sys/program_dir.h"
#include "platform/sys/timed_lock.h"
#include "platform/ui/app.h"

sys::RecursiveTimedLock& DbLock() {
  static sys::RecursiveTimedLock lock;
  return lock;
}

bool LockStoreWrites(std::unique_lock<sys::RecursiveTimedLock>& hold) {
  if (!ui::IsUiThread()) {
    hold.lock();
    return true;
  }
  return hold.try_lock_for(std::chrono::milliseconds(StoreWaitOf(StoreWait::ScreenWrite).limitMs));
}

std::string StoreNotAnsweringText() {
  return PickText("未保存：程序磁盘无应答，此更改未写入数据库 Vantorium.mdb。",
                  "Not saved: the program's disk does not answer, so this change was not written into the data "
                  "store Vantorium.mdb.",
                  "No se guardó: el disco del programa no responde, así que este cambio no se escribió en la base "
                  "de datos Vantorium.mdb.",
                  "Non enregistré\u00A0: le disque du programme ne répond pas, cette modification n'a donc pas été "
                  "écrite dans la base de données Vantorium.mdb.",
                  "Не збережено: диск програми не відповідає, тому цю зміну не записано в базу даних "
                  "Vantorium.mdb.");
}

std::string DatabasePath() { return sys::ProgramFile("Vantorium.mdb"); }

namespace {

std::mutex g_refusalLock;
std::string g_refusal;  // guarded by g_refusalLock; set on the UI thread, read by every thread

std::string Refusal() {
  std::lock_guard<std::mutex> g(g_refusalLock);
  return g_refusal;
}

}  // namespace

void LeaveStoreAsItIs(const std::string& refusal) {
  std::lock_guard<std::mutex> g(g_refusalLock);
  g_refusal = refusal;
}

bool StoreLeftAsItIs() { return !Refusal().empty(); }

std::string InTermsOfAStoreLeftAsItIs(const std::string& text) {
  const std::string refusal = Refusal();
  // The engine's words for a write on a connection that may only read.
  if (!refusal.empty() && text.find("readonly database") != std::string::npos) return refusal;
  return text;
}

StoreWriteLock::StoreWriteLock(CADOConn& conn) : hold_(DbLock(), std::defer_lock) {
  if (LockStoreWrites(hold_)) {
    heldBack_.emplace();
    return;
  }
  conn.error_ = StoreNotAnsweringText();
  ReportDbError(conn.error_);
}

CADOConn::CADOConn() : recordset_(std::make_shared<db::Recordset>()) {}

// Callers close first; the engine objects are released (and closed) with the members. Closing
// takes no lock: a connection that is not the last on the file never writes when it closes, and
// the last one has no other of this process to wait for.
CADOConn::~CADOConn() = default;

bool CADOConn::OpenConnection(std::string* error) {
  connection_.Close();
  db::OpenOptions options;
  options.lookOnly = StoreLeftAsItIs();
  // Set before the engine's first statement, so it covers whatever the engine waits for from
  // the opening on (the log made good by another connection, a last one folding it in).
  options.busyTimeoutMs = static_cast<int>(StoreWaitOf(StoreWait::EngineBusy).limitMs);
  if (connection_.Open(DatabasePath(), options)) return true;
  *error = connection_.LastError();
  if (error->empty()) *error = "Cannot open the database " + DatabasePath();
  connection_.Close();  // nothing half-open is kept: the next operation connects anew
  return false;
}

void CADOConn::Connect() {
  std::string error;
  const bool ok = OpenConnection(&error);
  error_ = error;
  if (!ok) ReportDbError(error);
}

RecordsetPtr& CADOConn::OpenRecordset(const std::string& sql) {
  std::string error;
  // A fresh recordset each time: a caller still holding the previous pointer keeps its own.
  recordset_ = std::make_shared<db::Recordset>();
  if (connection_.IsOpen() || OpenConnection(&error)) {
    if (!recordset_->Open(connection_, sql)) {
      error = recordset_->LastError();
      if (error.empty()) error = "Cannot open: " + sql;
    }
  }
  error_ = error;
  if (!error.empty()) ReportDbError(error, true);
  return recordset_;
}

int CADOConn::Execute(const std::string& sql) {
  std::string error = Refusal();
  if (error.empty()) {
    std::unique_lock<sys::RecursiveTimedLock> g(DbLock(), std::defer_lock);
    if (!LockStoreWrites(g)) {
      error = StoreNotAnsweringText();
    } else if (connection_.IsOpen() || OpenConnection(&error)) {
      if (!connection_.Execute(sql)) {
        error = connection_.LastError();
        if (error.empty()) error = "Cannot run: " + sql;
      }
    }
  }
  error_ = error;
  if (!error.empty()) {
    ReportDbError(error);
    return 0;
  }
  return 1;
}

void CADOConn::CloseRecordset() {
  if (recordset_ && recordset_->IsOpen()) recordset_->Close();
}

void CADOConn::Disconnect() {
  if (recordset_ && recordset_->IsOpen()) recordset_->Close();
  connection_.Close();
}

bool CADOConn::IsConnected() const { return connection_.IsOpen(); }

bool CADOConn::RecordsetOpen() const { return recordset_ && recordset_->IsOpen(); }
