#include "platform/db/connection.h"

#include "platform/db/fault_vfs.h"
#include "platform/db/look_only_vfs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <thread>

#include "platform/db/session.h"
#include "platform/db/sql_blank.h"

namespace db {

Connection::Connection() = default;
Connection::~Connection() { Close(); }
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    Close();
    session_ = std::move(other.session_);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
    errorCode_ = other.errorCode_;
  }
  return *this;
}

void Connection::ReleaseCacheMemory() {
  if (sqlite3* h = Handle()) sqlite3_db_release_memory(h);
}

int64_t Connection::CacheBytes() const {
  sqlite3* h = Handle();
  int used = 0, highest = 0;
  if (!h || sqlite3_db_status(h, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) != SQLITE_OK) return 0;
  return used;
}

sqlite3* Connection::Handle() const { return session_ ? session_->db : nullptr; }
bool Connection::IsOpen() const { return Handle() != nullptr; }

void Connection::ClearError() {
  error_.clear();
  errorCode_ = 0;
}

bool Connection::Fail(const std::string& text, int code) {
  error_ = text;
  errorCode_ = code;
  return false;
}

bool Connection::FailFromEngine() {
  sqlite3* h = Handle();
  if (!h) return Fail("the database connection is not open", SQLITE_MISUSE);
  return Fail(sqlite3_errmsg(h), sqlite3_extended_errcode(h));
}

namespace {

// "file:" and the path with the characters a name may not hold written as %XX, and the query.
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

// The file a link leads to (the engine keeps the log beside it), else `path` itself.
std::string RealPath(const std::string& path) {
  std::string real = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    real = resolved;
    std::free(resolved);
  }
  return real;
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Reads the whole of a small file (a log, a journal) without following it anywhere else: the
// engine takes no lock on either, so this descriptor's close drops none of its locks.
bool ReadLog(const std::string& path, std::vector<unsigned char>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  unsigned char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The engine's running checksum of a log: pairs of 32-bit words, read in the byte order the
// log's magic number names.
void LogChecksum(bool bigEndian, const unsigned char* p, size_t n, uint32_t* s1, uint32_t* s2) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const uint32_t x0 = bigEndian ? BigEndian32(p + i) : uint32_t{p[i]} | (uint32_t{p[i + 1]} << 8) |
                                                             (uint32_t{p[i + 2]} << 16) | (uint32_t{p[i + 3]} << 24);
    const uint32_t x1 = bigEndian ? BigEndian32(p + i + 4)
                                  : uint32_t{p[i + 4]} | (uint32_t{p[i + 5]} << 8) | (uint32_t{p[i + 6]} << 16) |
                                        (uint32_t{p[i + 7]} << 24);
    *s1 += x0 + *s2;
    *s2 += x1 + *s1;
  }
}

// Whether a write-ahead log holds a committed change the engine would read: a valid header and
// a run of frames of its salt, each checksum following from the one before, up to a commit frame.
bool WalHoldsACommit(const std::vector<unsigned char>& b) {
  constexpr size_t kHeader = 32, kFrameHeader = 24;
  if (b.size() < kHeader) return false;
  const uint32_t magic = BigEndian32(&b[0]);
  if (magic != 0x377f0682 && magic != 0x377f0683) return false;
  if (BigEndian32(&b[4]) != 3007000) return false;
  uint32_t page = BigEndian32(&b[8]);
  if (page == 1) page = 65536;
  if (page < 512 || page > 65536 || (page & (page - 1)) != 0) return false;
  const bool bigEndian = (magic & 1) != 0;
  uint32_t s1 = 0, s2 = 0;
  LogChecksum(bigEndian, &b[0], 24, &s1, &s2);
  if (s1 != BigEndian32(&b[24]) || s2 != BigEndian32(&b[28])) return false;
  for (size_t at = kHeader; at + kFrameHeader + page <= b.size(); at += kFrameHeader + page) {
    const unsigned char* frame = &b[at];
    if (std::memcmp(frame + 8, &b[16], 8) != 0 || BigEndian32(frame) == 0) return false;  // another salt
    LogChecksum(bigEndian, frame, 8, &s1, &s2);
    LogChecksum(bigEndian, frame + kFrameHeader, page, &s1, &s2);
    if (s1 != BigEndian32(frame + 16) || s2 != BigEndian32(frame + 20)) return false;
    if (BigEndian32(frame + 4) != 0) return true;  // the database's size after a commit
  }
  return false;
}

// Whether a rollback journal begins with the header the engine plays back from (its magic
// number): one zeroed, cut to nothing or never written holds no page to put back.
bool JournalHasAHeader(const std::vector<unsigned char>& b) {
  static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  return b.size() >= sizeof kMagic && std::memcmp(b.data(), kMagic, sizeof kMagic) == 0;
}

// Runs one statement that returns at most a row we do not need.
int RunSimple(sqlite3* h, const char* sql) {
  return sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
}

// Opens the engine's handle and runs the first statement, which also tells a file that is not
// a database. SQLITE_OK with the handle in *out; else the engine's code and text.
int OpenHandle(const std::string& name, int flags, const char* layer, int busyMs, bool keepMode, sqlite3** out,
               std::string* text) {
  sqlite3* h = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &h, flags, layer);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, busyMs > 0 ? busyMs : 0);
    // WAL lets readers go on while another connection writes.
    rc = keepMode ? SQLITE_OK : RunSimple(h, "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = RunSimple(h, "SELECT count(*) FROM sqlite_schema");
    if (rc == SQLITE_OK) {
      *out = h;
      return SQLITE_OK;
    }
  }
  *text = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
  if (h) rc = sqlite3_extended_errcode(h);
  sqlite3_close_v2(h);
  return rc;
}

// The busy handler of a watched connection: tells the watch when a wait begins, then waits as the
// engine's own time-out does (short sleeps growing to 100 ms) until the time-out has passed.
int WaitWatched(void* arg, int count) {
  Session* s = static_cast<Session*>(arg);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) {
    s->busySince = now;
    if (s->busyWatch) s->busyWatch();
  }
  const int64_t waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - s->busySince).count();
  if (waited >= s->busyMs) return 0;
  static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  constexpr int kSteps = static_cast<int>(sizeof kDelays / sizeof kDelays[0]);
  const int64_t delay = std::min<int64_t>(kDelays[std::min(count, kSteps - 1)], s->busyMs - waited);
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  return 1;
}

}  // namespace

bool Connection::Open(const std::string& path, const OpenOptions& options) {
  Close();
  ClearError();
  // The engine would take an empty name as a private temporary database.
  if (path.empty()) return Fail("no database file was named", SQLITE_CANTOPEN);
  // A database is a plain file. Opening anything else can block for good (a FIFO waits for a
  // writer in open itself) or read a device; it is refused before the engine touches it.
  if (struct stat st; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return Fail("unable to open database file " + path + ": not a plain file", SQLITE_CANTOPEN);
  // The engine takes a file without a byte for a new database and deletes the log or journal
  // beside it on its first read, read-only or not: that log may hold the file's last changes, so
  // such a file is not opened at all.
  if (EmptyBesideALog(path))
    return Fail("unable to open database file " + path + ": it is empty, and the log beside it holds data",
                SQLITE_CANTOPEN);
  const bool readOnly = options.readOnly || options.lookOnly;
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  // A connection and its recordsets are used by one thread at a time, so the engine's own
  // per-call locking is not needed (it costs a third of the time of reading a keyset).
  flags |= SQLITE_OPEN_NOMUTEX;
  if (options.create && !readOnly) flags |= SQLITE_OPEN_CREATE;
  sqlite3* h = nullptr;
  std::string text;
  int rc;
  if (options.lookOnly) {
    // Where the holder keeps its log, the log is read through the shared index, mapped for
    // reading only. Without a log (or its index) the file alone is read, without locks: the
    // engine would otherwise make them.
    // The engine keeps the log beside the file a link leads to: it is looked for there.
    const std::string real = RealPath(path);
    struct stat log;
    const bool hasLog = !options.fileAlone && ::stat((real + "-wal").c_str(), &log) == 0;
    flags |= SQLITE_OPEN_URI;
    rc = hasLog ? OpenHandle(FileUri(real, "mode=ro&readonly_shm=1"), flags, LookOnlyVfs(), options.busyTimeoutMs,
                             true, &h, &text)
                : SQLITE_CANTOPEN;
    if (rc != SQLITE_OK)
      rc = OpenHandle(FileUri(real, "mode=ro&immutable=1"), flags, LookOnlyVfs(), options.busyTimeoutMs, true, &h,
                      &text);
  } else {
    rc = OpenHandle(path, flags, FaultSeamVfs(), options.busyTimeoutMs, readOnly || options.keepJournalMode, &h,
                    &text);
  }
  if (rc != SQLITE_OK) return Fail(text, rc);
  // A commit is on the disk when it returns (the log is flushed at every commit), whatever
  // the engine's built-in default: a result reported as stored survives a power cut.
  if (!readOnly) RunSimple(h, "PRAGMA synchronous=FULL");
  // Reads of large tables go through the page map rather than copies into the cache.
  if (!options.lookOnly) RunSimple(h, "PRAGMA mmap_size=268435456");
  session_ = std::make_shared<Session>();
  session_->db = h;
  session_->busyMs = options.busyTimeoutMs > 0 ? options.busyTimeoutMs : 0;
  path_ = path;
  return true;
}

void Connection::SetBusyWatch(std::function<void()> watch) {
  sqlite3* h = Handle();
  if (!h) return;
  session_->busyWatch = std::move(watch);
  if (session_->busyWatch)
    sqlite3_busy_handler(h, &WaitWatched, session_.get());
  else
    sqlite3_busy_timeout(h, session_->busyMs);
}

void Connection::SetBusyTimeout(int ms) {
  sqlite3* h = Handle();
  if (!h) return;
  session_->busyMs = ms > 0 ? ms : 0;
  // A watched connection's handler reads the time-out from the session at each wait.
  if (!session_->busyWatch) sqlite3_busy_timeout(h, session_->busyMs);
}

void Connection::LeaveLogAtClose() {
  if (sqlite3* h = Handle()) sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void Connection::Close() {
  if (!session_) return;
  if (sqlite3* h = session_->db) {
    if (!sqlite3_get_autocommit(h)) RunSimple(h, "ROLLBACK");
    // Recordsets may still hold prepared statements; the engine frees the handle when the
    // last of them is finalized.
    session_->statements.Clear();
    sqlite3_close_v2(h);
    session_->db = nullptr;
  }
  session_.reset();
}

bool Connection::Execute(std::string_view sql) {
  sqlite3* h = Handle();
  if (!h) return FailFromEngine();
  ClearError();
  const char* p = sql.data();
  const char* end = p + sql.size();
  // One statement (the usual case) runs from the connection's prepared statements; several run
  // inside a savepoint so that a failure undoes the earlier ones.
  bool several = false;
  {
    CachedStatement first;
    size_t tail = 0;
    if (first.Prepare(*session_, sql, &tail) == SQLITE_OK) {
      several = first.st && !IsBlankSql(sql.substr(tail));
      if (!several) {
        if (!first.st) return true;  // blanks or comments
        int rc;
        while ((rc = sqlite3_step(first.st)) == SQLITE_ROW) {
        }
        return rc == SQLITE_DONE || FailFromEngine();
      }
    }
    // A prepare error is reported by the run below.
  }
  if (several && RunSimple(h, "SAVEPOINT quorvex_execute") != SQLITE_OK) return FailFromEngine();
  bool ok = true;
  while (p < end) {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(h, p, static_cast<int>(end - p), &st, &tail) != SQLITE_OK) {
      ok = FailFromEngine();
      break;
    }
    p = tail;
    if (!st) continue;  // blanks or comments
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) ok = FailFromEngine();
    sqlite3_finalize(st);
    if (!ok) break;
  }
  if (several) {
    if (!ok) {
      // Keep the first error's text; the undo itself rarely fails.
      RunSimple(h, "ROLLBACK TO quorvex_execute");
      RunSimple(h, "RELEASE quorvex_execute");
    } else if (RunSimple(h, "RELEASE quorvex_execute") != SQLITE_OK) {
      ok = FailFromEngine();
      RunSimple(h, "ROLLBACK TO quorvex_execute");
      RunSimple(h, "RELEASE quorvex_execute");
    }
  }
  return ok;
}

int64_t Connection::ChangedRows() const {
  sqlite3* h = Handle();
  return h ? sqlite3_changes64(h) : 0;
}

int64_t Connection::LastInsertRowId() const {
  sqlite3* h = Handle();
  return h ? sqlite3_last_insert_rowid(h) : 0;
}

std::shared_ptr<Recordset> Connection::OpenRecordset(std::string_view sql) {
  auto rs = std::make_shared<Recordset>();
  OpenRecordset(sql, rs.get());
  return rs;
}

bool Connection::OpenRecordset(std::string_view sql, Recordset* into) {
  if (!into) return Fail("no recordset to open into", SQLITE_MISUSE);
  return into->Open(*this, sql);
}

bool Connection::Begin() {
  sqlite3* h = Handle();
  if (!h) return FailFromEngine();
  ClearError();
  if (RunSimple(h, "BEGIN IMMEDIATE") != SQLITE_OK) return FailFromEngine();
  return true;
}

bool Connection::Commit() {
  sqlite3* h = Handle();
  if (!h) return FailFromEngine();
  ClearError();
  if (RunSimple(h, "COMMIT") != SQLITE_OK) return FailFromEngine();
  return true;
}

bool Connection::Rollback() {
  sqlite3* h = Handle();
  if (!h) return FailFromEngine();
  ClearError();
  // The engine may already have rolled back by itself (after a full disk, for one).
  if (sqlite3_get_autocommit(h)) return true;
  if (RunSimple(h, "ROLLBACK") != SQLITE_OK) return FailFromEngine();
  return true;
}

bool Connection::InTransaction() const {
  sqlite3* h = Handle();
  return h && !sqlite3_get_autocommit(h);
}

Transaction::Transaction(Connection& c) : c_(c) { active_ = c_.Begin(); }

Transaction::~Transaction() { Rollback(); }

bool Transaction::Commit() {
  if (!active_) return false;
  if (!c_.Commit()) {
    // A commit that failed leaves the transaction open; undo it rather than leave it half.
    Rollback();
    return false;
  }
  active_ = false;
  return true;
}

void Transaction::Rollback() {
  if (!active_) return;
  active_ = false;
  std::string keep = c_.LastError();
  int keepCode = c_.LastErrorCode();
  c_.Rollback();
  if (!keep.empty()) c_.Fail(keep, keepCode);  // the caller wants the first failure's text
}

std::string LogWithChanges(const std::string& path) {
  const std::string real = RealPath(path);
  const struct {
    const char* tail;
    bool (*holdsChanges)(const std::vector<unsigned char>&);
  } kinds[] = {{"-journal", JournalHasAHeader}, {"-wal", WalHoldsACommit}};
  for (const auto& kind : kinds) {
    const std::string log = real + kind.tail;
    struct stat st;
    if (::stat(log.c_str(), &st) != 0 || st.st_size == 0) continue;
    std::vector<unsigned char> bytes;
    // One that cannot be read is taken to hold changes: nothing is known of it.
    if (!ReadLog(log, &bytes) || kind.holdsChanges(bytes)) return log;
  }
  return {};
}

bool EmptyBesideALog(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return false;
  return !LogWithChanges(path).empty();
}

int OpenFileAlone(const std::string& path, sqlite3** out) {
  *out = nullptr;
  return sqlite3_open_v2(FileUri(path, "mode=ro&immutable=1").c_str(), out,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, LookOnlyVfs());
}

}  // namespace db
