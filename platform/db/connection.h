#pragma once
// A connection to one SQLite database file.
//
// Each Connection owns one engine handle. A connection is used by one thread at a time; any
// number of connections (from any threads) may be open on one file at once. The file is kept
// in WAL journal mode, so readers never wait for a writer; writers wait for each other up to
// the busy time-out and then fail with "database is locked". No call ever aborts or throws:
// every failure comes back as false (or a recordset that is not open) with the engine's own
// error text in LastError().
//
//   db::Connection c;
//   if (!c.Open(path)) show(c.LastError());
//   c.Execute("insert into Person(SampleNo) values('12')");
//   auto rs = c.OpenRecordset("select * from Person order by TestDate desc");
//   while (rs->IsOpen() && !rs->IsEOF()) { use(rs->Field("SampleNo").AsText()); rs->MoveNext(); }
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/recordset.h"
#include "platform/db/value.h"

struct sqlite3;

namespace db {

struct Session;  // the engine handle shared by a connection and its recordsets

struct OpenOptions {
  bool create = false;        // create the file when it does not exist
  bool readOnly = false;      // open for reading only: every write fails
  // Look into a store another program holds, changing nothing on the disk: read only, and not
  // even the engine's log or its shared index is made, joined, written or removed. What is
  // committed in the log is read while its holder keeps the log and the index in place; with
  // no log beside it, the file alone is read. Implies readOnly.
  bool lookOnly = false;
  // With lookOnly: the file alone is read even where a log lies beside it (what the log holds is
  // not read). The engine shares one mapping of a log's index among the connections of a process,
  // and one mapped for reading only refuses the writes of every other connection of the process
  // on the file ("attempt to write a readonly database"): a look kept open while the program may
  // come to write the file (a restore) maps none.
  bool fileAlone = false;
  // Leave the file in the journal mode it has (not switched to WAL): for a connection that only
  // lets the engine finish what the file's own journal holds, and reads.
  bool keepJournalMode = false;
  // How long a write waits for another connection's write. The engine waits in real time
  // (this is a lock wait, not program time); tests that provoke a lock pass 0.
  int busyTimeoutMs = 5000;
};

class Connection {
 public:
  Connection();
  ~Connection();  // closes
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;

  // Opens the file (closing what was open first). A missing file fails unless
  // options.create; a file that is not a database fails, and so does an empty file beside a log
  // that holds bytes (EmptyBesideALog), which is left as it is. Switches the file to WAL.
  bool Open(const std::string& path, const OpenOptions& options = {});
  // Closes the connection. Recordsets opened on it become closed; an open transaction is
  // rolled back. Closing a closed connection does nothing.
  void Close();
  bool IsOpen() const;
  const std::string& Path() const { return path_; }
  // Makes this connection's close write nothing: should it be the last on the file, its log is
  // not folded into the file and neither the log nor its shared index is removed; the next
  // connection to open the file finds them and reads what they hold. For a connection whose
  // file at its path was replaced (its close would remove the new file's log by its name), and
  // for one closed at the program's end that must not wait on the disk.
  void LeaveLogAtClose();

  // Runs SQL text: one statement, or several separated by ';'. Several statements run as
  // one unit: when any of them fails, none of them has any effect. (A text of several
  // statements must not hold BEGIN/COMMIT itself; use Begin/Commit or Transaction.)
  // Rows of a SELECT are discarded.
  bool Execute(std::string_view sql);
  // Rows changed by the last INSERT, UPDATE or DELETE; rowid of the last INSERT.
  int64_t ChangedRows() const;
  int64_t LastInsertRowId() const;

  // Opens a recordset on the query. Never returns null: on failure the recordset is not
  // open, and both its LastError() and this connection's hold the engine's text.
  std::shared_ptr<Recordset> OpenRecordset(std::string_view sql);
  // The same, into a recordset object the caller owns (it is closed first).
  bool OpenRecordset(std::string_view sql, Recordset* into);

  // Transactions. Begin takes the write lock at once (waiting the busy time-out), so a
  // transaction never fails half-way for a lock held by another connection.
  bool Begin();
  bool Commit();
  bool Rollback();
  bool InTransaction() const;

  // `watch` is called on the connection's thread as soon as a call meets another connection's
  // lock, before it waits the busy time-out (once per wait); the wait and its outcome are
  // unchanged. So a caller learns at once that the file is held by another, not only when the
  // time-out has passed. An empty function removes the watch. Does nothing when closed; an Open
  // starts without one.
  void SetBusyWatch(std::function<void()> watch);
  // Sets how long a call waits for another connection's lock from now on (0: refused at once),
  // as OpenOptions::busyTimeoutMs does at the opening; a busy watch keeps watching. Does nothing
  // when closed.
  void SetBusyTimeout(int ms);

  // Hands back the memory of the connection's page cache that no statement in progress uses.
  // A connection kept for a thread's life otherwise stays as large as the most its cache ever
  // held (a one-off read or delete over many pages) for the rest of the program's run; the cache
  // fills again as later reads need it. Does nothing when closed.
  void ReleaseCacheMemory();
  // The bytes the connection's page cache holds now; 0 when closed.
  int64_t CacheBytes() const;

  // The engine's text and code of the last failure of this connection (empty / 0 after a
  // call that succeeded).
  const std::string& LastError() const { return error_; }
  int LastErrorCode() const { return errorCode_; }

  // The raw engine handle, for what this class does not offer; null when closed.
  sqlite3* Handle() const;

 private:
  friend class Recordset;
  friend class Transaction;
  bool Fail(const std::string& text, int code);
  bool FailFromEngine();
  void ClearError();

  std::shared_ptr<Session> session_;
  std::string path_;
  std::string error_;
  int errorCode_ = 0;
};

// Rolls back unless committed: { db::Transaction t(c); if (!t.Begun()) fail;
// ...; if (!t.Commit()) fail; }
class Transaction {
 public:
  explicit Transaction(Connection& c);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool Begun() const { return active_; }
  bool Commit();
  void Rollback();

 private:
  Connection& c_;
  bool active_ = false;
};

// The rollback journal or write-ahead log beside the file `path` leads to that holds changes
// the engine would read back: a journal that begins with its header, a log with a committed run
// of frames under a valid header (one that cannot be read is taken to hold them); "" when
// neither does. An empty one, one zeroed or never written holds none, whatever its size.
std::string LogWithChanges(const std::string& path);
// Whether `path` is a plain file without a byte beside a log or journal that holds changes
// (LogWithChanges: what a cut copy or a lost write leaves). The engine would take the file for
// a new database and delete the log on its first read, whatever the connection may do:
// Connection::Open refuses it.
bool EmptyBesideALog(const std::string& path);

// Opens a database file that is not the program's to change (a backup copy, perhaps on a
// read-only medium) for reading: the file alone is read, as a file that does not change while it
// is open. No lock is taken and nothing is made, written or removed beside it (the engine would
// otherwise make its log and shared index there, and leave them behind where it may not remove
// them); a log beside the file is no part of it and is not read. The engine's result; the handle
// in *out, to be closed with sqlite3_close_v2 (also after a failure).
int OpenFileAlone(const std::string& path, sqlite3** out);

}  // namespace db
