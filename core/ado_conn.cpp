#include "core/ado_conn.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/store_waits.h"
#include "platform/sys/program_dir.h"
#include "platform/sys/thread.h"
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
bool g_readRefusalTold = false;  // guarded by g_refusalLock; since the store was last left as it is

std::string Refusal() {
  std::lock_guard<std::mutex> g(g_refusalLock);
  return g_refusal;
}

}  // namespace

void LeaveStoreAsItIs(const std::string& refusal) {
  std::lock_guard<std::mutex> g(g_refusalLock);
  g_refusal = refusal;
  g_readRefusalTold = false;
}

bool StoreLeftAsItIs() { return !Refusal().empty(); }

std::string InTermsOfAStoreLeftAsItIs(const std::string& text) {
  const std::string refusal = Refusal();
  // The engine's words for a write on a connection that may only read.
  if (!refusal.empty() && text.find("readonly database") != std::string::npos) return refusal;
  return text;
}

bool TakeFirstReadRefusal() {
  std::lock_guard<std::mutex> g(g_refusalLock);
  const bool first = !g_readRefusalTold;
  g_readRefusalTold = true;
  return first;
}

std::string StoreNotReadText() {
  return PickText("未读取：启动时发现数据库 Vantorium.mdb 不可用，无法读取其中的数据。请用“数据恢复”恢复一个备份。",
                  "Not read: the data store Vantorium.mdb, which the start-up found unfit, cannot be read. Restore "
                  "a backup with \"Data Recovery\".",
                  "No se leyó: no se puede leer la base de datos Vantorium.mdb, que el inicio encontró inservible. "
                  "Restaure una copia de seguridad con \"Recuperación de datos\".",
                  "Non lu\u00A0: la base de données Vantorium.mdb, que le démarrage a trouvée inutilisable, ne peut "
                  "pas être lue. Restaurez une sauvegarde avec « Restauration des données ».",
                  "Не прочитано: базу даних Vantorium.mdb, яку під час запуску визнано непридатною, неможливо "
                  "прочитати. Відновіть резервну копію через «Відновлення даних».");
}

StoreWriteLock::StoreWriteLock(CADOConn& conn) : hold_(DbLock(), std::defer_lock) {
  if (LockStoreWrites(hold_)) {
    heldBack_.emplace();
    return;
  }
  conn.error_ = StoreNotAnsweringText();
  ReportDbError(conn.error_);
}

namespace {

// The store's connection of one thread, made at the thread's first use of the store and kept for
// the thread's life: opening a connection makes or opens the engine's log and its shared index and
// the last close folds the log in and removes both, so a read that opened and closed a connection
// of its own would wait on the disk each time. While any connection of this program is open, the
// closes of the others write nothing. The connection is made again when the store's file at its
// path is another one (made anew, put back) or the store is to be left as it is, or opened again
// for writing.
struct KeptConnection {
  std::shared_ptr<db::Connection> conn;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  bool lookOnly = false;

  ~KeptConnection() { Drop(); }
  // Lets go of the connection; the last holder closes it. A connection given up because its file
  // was replaced must not fold its log into the old file and then remove the log of the new one
  // by its name: it closes without a checkpoint, leaving whatever it holds to the next opener.
  void Drop() {
    if (conn) conn->LeaveLogAtClose();
    conn.reset();
  }
};

thread_local KeptConnection t_kept;

}  // namespace

std::shared_ptr<db::Connection> ThreadStoreConnection(std::string* error, int* code) {
  const std::string path = DatabasePath();
  const bool lookOnly = StoreLeftAsItIs();
  struct stat st;
  const bool there = ::stat(path.c_str(), &st) == 0;
  KeptConnection& k = t_kept;
  if (k.conn && k.conn->IsOpen() && there && k.path == path && k.lookOnly == lookOnly && k.device == st.st_dev &&
      k.inode == st.st_ino)
    return k.conn;
  k.Drop();
  auto conn = std::make_shared<db::Connection>();
  db::OpenOptions options;
  // A store left as it is is replaced by Data Recovery while the threads' connections into it are
  // open, and the engine shares one mapping of the log's index among the connections of the
  // process: none of them maps it for reading only, which would refuse the restore's writes. A
  // log that holds committed changes is read through, on a connection that reads only (the
  // index, a scratch file, may be rebuilt, as the start-up's check does); without one the file
  // alone is read, and nothing at all is made beside it.
  if (lookOnly) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    const std::string log = (ec ? path : real.string()) + "-wal";
    if (struct stat logStat; ::stat(log.c_str(), &logStat) == 0 && logStat.st_size > 0) {
      options.readOnly = true;
    } else {
      options.lookOnly = true;
      options.fileAlone = true;
    }
  }
  // Set before the engine's first statement, so it covers whatever the engine waits for from
  // the opening on (the log made good by another connection, a last one folding it in).
  options.busyTimeoutMs = static_cast<int>(StoreWaitOf(StoreWait::EngineBusy).limitMs);
  if (!conn->Open(path, options)) {
    *error = conn->LastError();
    if (code) *code = conn->LastErrorCode();
    if (error->empty()) *error = "Cannot open the database " + path;
    return nullptr;
  }
  // The file the connection reads, known after the opening (a link is followed).
  if (::stat(path.c_str(), &st) == 0) {
    k.conn = conn;
    k.path = path;
    k.device = st.st_dev;
    k.inode = st.st_ino;
    k.lookOnly = lookOnly;
  }
  return conn;
}

namespace {

std::mutex g_endLock;
// The threads of the store's end still running: left to finish on their own when their disk
// does not answer, joined by JoinStoreEndThreads. Never destroyed: the program may end without
// the static objects' destructors while one of them waits.
std::vector<std::unique_ptr<sys::Thread>>& EndThreads() {
  static auto* threads = new std::vector<std::unique_ptr<sys::Thread>>;
  return *threads;
}

bool RunWithin(std::function<void()> work, int64_t limitMs) {
  auto thread = std::make_unique<sys::Thread>();
  if (!thread->Start(std::move(work))) return false;
  const bool done = thread->Join(limitMs);
  if (!done) {
    std::lock_guard<std::mutex> g(g_endLock);
    EndThreads().push_back(std::move(thread));
  }
  return done;
}

}  // namespace

bool RunStoreEndWork(std::function<void()> work, int64_t limitMs) {
  return RunWithin([work = std::move(work)] {
    work();
    // This thread's connection goes with the work, before the last one closes.
    t_kept.Drop();
  }, limitMs);
}

void ForgetThreadStoreConnection() { t_kept.Drop(); }

bool CloseStoreWithin(int64_t limitMs) {
  std::shared_ptr<db::Connection> last = std::move(t_kept.conn);
  t_kept.conn.reset();
  if (!last) return true;
  return RunWithin([last = std::move(last)]() mutable {
    // Closed here for every holder: a recordset still open on it reads as closed.
    last->Close();
    last.reset();
  }, limitMs);
}

bool JoinStoreEndThreads() {
  std::vector<std::unique_ptr<sys::Thread>> threads;
  {
    std::lock_guard<std::mutex> g(g_endLock);
    threads.swap(EndThreads());
  }
  for (auto& t : threads) t->Join();
  return !threads.empty();
}

CADOConn::CADOConn() : connection_(std::make_shared<db::Connection>()), recordset_(std::make_shared<db::Recordset>()) {}

// Callers close first. The thread's kept connection stays open for its other users.
CADOConn::~CADOConn() = default;

bool CADOConn::OpenConnection(std::string* error) {
  std::shared_ptr<db::Connection> kept = ThreadStoreConnection(error);
  // Nothing half-open is kept: the next operation connects anew.
  connection_ = kept ? std::move(kept) : std::make_shared<db::Connection>();
  if (connection_->IsOpen()) return true;
  // A store left as it is that cannot even be opened to look into (another user's, an empty file
  // beside a log): the start-up told why, once, in the operator's language. Every read fails with
  // the words it was left with, and tells nothing again.
  if (const std::string refusal = Refusal(); !refusal.empty()) {
    *error = refusal;
    openRefusedQuietly_ = true;
  }
  return false;
}

void CADOConn::Connect() {
  std::string error;
  openRefusedQuietly_ = false;
  const bool ok = OpenConnection(&error);
  error_ = error;
  if (!ok && !openRefusedQuietly_) ReportDbError(error);
}

RecordsetPtr& CADOConn::OpenRecordset(const std::string& sql) { return OpenRecordset(sql, {}); }

RecordsetPtr& CADOConn::OpenRecordset(const std::string& sql, const std::vector<db::Value>& params) {
  std::string error;
  openRefusedQuietly_ = false;
  // A fresh recordset each time: a caller still holding the previous pointer keeps its own.
  recordset_ = std::make_shared<db::Recordset>();
  if (connection_->IsOpen() || OpenConnection(&error)) {
    if (!recordset_->Open(*connection_, sql, params)) {
      error = recordset_->LastError();
      if (error.empty()) error = "Cannot open: " + sql;
    }
  }
  error_ = error;
  if (!error.empty() && !openRefusedQuietly_) ReportDbError(error, true);
  return recordset_;
}

int CADOConn::Execute(const std::string& sql) {
  std::string error = Refusal();
  if (error.empty()) {
    std::unique_lock<sys::RecursiveTimedLock> g(DbLock(), std::defer_lock);
    if (!LockStoreWrites(g)) {
      error = StoreNotAnsweringText();
    } else if (connection_->IsOpen() || OpenConnection(&error)) {
      if (!connection_->Execute(sql)) {
        error = connection_->LastError();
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
  // The thread's connection stays open; this object lets go of it.
  connection_ = std::make_shared<db::Connection>();
}

void CADOConn::ReleaseCacheMemory() { connection_->ReleaseCacheMemory(); }

bool CADOConn::IsConnected() const { return connection_->IsOpen(); }

bool CADOConn::RecordsetOpen() const { return recordset_ && recordset_->IsOpen(); }
