#pragma once
// CADOConn: a screen's or a thread's own way to the data store Vantorium.mdb in the program
// folder. Five operations (Connect, OpenRecordset, Execute, CloseRecordset, Disconnect); every
// CADOConn is used by one thread only. The CADOConns of a thread share the thread's connection,
// kept open for the thread's life (ThreadStoreConnection): nothing is made, opened or removed on
// the disk for a read, and none of their disconnects closes it.
//
// Reads take no lock: connecting, opening a recordset, reading it, closing it and disconnecting
// run beside any other thread's write. The store is kept in WAL mode, so a read answers from
// what was committed when it began while another connection writes, even one whose write waits
// on a disk that does not answer. Writes take the process-wide writers' lock (DbLock): Execute
// for its own length, a transaction (StoreWriteLock) for the whole of it, so no two writes of
// this process are in the engine at once and none fails on another's engine lock. A thread
// other than the screen's waits for the lock as long as it takes (a background save is never
// given up); the screen's thread waits the limit of its row in the store's waits
// (core/store_waits.h) at most: the write is then not made, and the failure is told with
// StoreNotAnsweringText.
//
// Failures are reported through ReportDbError (the operator sees the engine's text, or the
// text above; see db_errors.h) after the lock is released, and the operation ends as failed.
// A read the engine refuses (busy past its time-out, say) is reported so too. Nothing throws.
//
//   CADOConn conn;
//   RecordsetPtr& rs = conn.OpenRecordset("Select * from SysSetting");
//   if (conn.RecordsetOpen() && !rs->IsBOF()) ReadField(*rs, "SLanguage", language);
//   conn.CloseRecordset();
//   conn.Execute("update SysSetting set SLanguage=1");
//
//   StoreWriteLock lock(conn);               // a transaction: its writes, one at a time
//   if (!lock.Held()) return false;           // given up on the screen's thread, told already
//   db::Transaction t(conn.Connection());
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/db_errors.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/sys/timed_lock.h"

using RecordsetPtr = std::shared_ptr<db::Recordset>;

// The writers' lock of the data store; re-entrant for the thread that holds it. Taken through
// LockStoreWrites or StoreWriteLock, which wait as the calling thread may.
sys::RecursiveTimedLock& DbLock();

// Takes the writers' lock into `hold` (made with std::defer_lock): the screen's thread waits at
// most the limit of the store's ScreenWrite wait, any other thread as long as it takes. False,
// with nothing held, when the screen's thread gave up.
bool LockStoreWrites(std::unique_lock<sys::RecursiveTimedLock>& hold);

// What a write given up on the screen's thread tells, in the operator's language: the program's
// disk does not answer and the change was not saved.
std::string StoreNotAnsweringText();

// Full path of the data store: the program folder + "Vantorium.mdb".
std::string DatabasePath();

// A store that the start-up found unfit to be written (core/store_check.h) is left as it is:
// while a refusal text is set, every CADOConn opens the store only to read it, writing nothing
// into it and making no log (where a log beside it holds committed changes they are read through
// it, whose index, a scratch file, may be rebuilt), and a statement it is asked to run is not
// run but reported with that text. A store left as it is that cannot be opened even to look into
// (the start-up told why, once) fails every read with that text, reporting nothing; on one that
// opens, the first read the engine refuses tells the operator once that it cannot be read
// (StoreNotReadText). An empty text makes the store writable again (a restored store that passed
// the check).
void LeaveStoreAsItIs(const std::string& refusal);
bool StoreLeftAsItIs();
// The refusal text in place of the engine's own when the store is left as it is and the engine
// refused a write on its look-only connection (a transaction begun on it, say); else `text`.
std::string InTermsOfAStoreLeftAsItIs(const std::string& text);
// What a read refused on a store left as it is tells the operator in place of the engine's English
// ("no such table", "database disk image is malformed"), in their language: that the store cannot
// be read, and that "Data Recovery" restores a backup.
std::string StoreNotReadText();
// True the first time it is asked after the store was left as it is (the read refusal it tells
// is the one the operator reads), false after.
bool TakeFirstReadRefusal();

class CADOConn;

// The calling thread's connection to the data store: made at the thread's first use and kept for
// its life (or until the store's file at its path is another one, or the store is left as it
// is), shared by every CADOConn of the thread. Null, with the engine's text in *error (and its
// code in *code when given), when the store cannot be opened; the next call tries again.
std::shared_ptr<db::Connection> ThreadStoreConnection(std::string* error, int* code = nullptr);

// The program's end, bounded whatever the disk does (the rows of StoreWait::ProgramEnd). Each
// runs on a thread of its own and is waited for at most `limitMs` (program clock): false when it
// had not ended by then, and it is left to end when its disk answers (or with the process; what
// was committed is in the store's log, which the next start folds in).
// The end's own writes (`work`, with CADOConns of its thread), before the last close.
bool RunStoreEndWork(std::function<void()> work, int64_t limitMs);
// The calling thread's kept connection, the program's last: its close folds the log into the
// store and removes the log and its index. From the screen's thread, after every other thread
// that used the store has ended.
bool CloseStoreWithin(int64_t limitMs);
// Lets go of the calling thread's kept connection as the end of a process does: nothing is folded
// in or removed (what was committed stays in the log for the next opener). For tests that play a
// power cut or a kill inside one process.
void ForgetThreadStoreConnection();
// Waits for the end's threads left running (tests, once their disk answers); true when there
// were any.
bool JoinStoreEndThreads();

// Holds the writers' lock for a transaction (or any writes that belong together), taken as
// LockStoreWrites takes it. When the screen's thread gave up, Held() is false, nothing is held,
// the failure was reported (ReportDbError, StoreNotAnsweringText) and is `conn`'s LastError: the
// caller writes nothing. While it is held, the store errors of this thread are held back and
// reported once it is released (DbErrorsHeldBack).
class StoreWriteLock {
 public:
  explicit StoreWriteLock(CADOConn& conn);
  StoreWriteLock(const StoreWriteLock&) = delete;
  StoreWriteLock& operator=(const StoreWriteLock&) = delete;
  bool Held() const { return hold_.owns_lock(); }

 private:
  // Released before the held-back errors are reported: declared after them.
  std::optional<DbErrorsHeldBack> heldBack_;
  std::unique_lock<sys::RecursiveTimedLock> hold_;
};

class CADOConn {
 public:
  CADOConn();
  virtual ~CADOConn();
  CADOConn(const CADOConn&) = delete;
  CADOConn& operator=(const CADOConn&) = delete;

  // Takes the thread's connection to the data store (opened when the thread has none, or its
  // file was replaced), dropping the one held. A failure is reported;
  // the object then holds no connection, and the next OpenRecordset or Execute tries again.
  void Connect();

  // Opens a recordset on the SQL text, connecting first when needed, and returns the object's
  // own recordset pointer. It is never null: after a failure (reported) it points to a
  // recordset that is not open, whose reads give Null and whose moves fail.
  RecordsetPtr& OpenRecordset(const std::string& sql);
  // The same with values bound to the text's parameters ?1, ?2, ... (db::Recordset::Open): a
  // query run at every count is parsed once for the thread's connection.
  RecordsetPtr& OpenRecordset(const std::string& sql, const std::vector<db::Value>& params);

  // Runs an SQL text, connecting first when needed. 1 on success, 0 after a (reported) failure.
  int Execute(const std::string& sql);

  // Closes the held recordset if it is open. Safe at any time.
  void CloseRecordset();

  // Closes the recordset and lets go of the connection (the thread's stays open). Safe when
  // never connected. The object can connect again afterwards.
  void Disconnect();

  // Hands back what the thread's connection's page cache holds beyond the pages in use
  // (db::Connection::ReleaseCacheMemory): after one-off work over many rows, such as the
  // start-up's purge, which would leave the kept connection megabytes larger. Nothing when not
  // connected.
  void ReleaseCacheMemory();

  bool IsConnected() const;
  // Whether the last OpenRecordset succeeded and its recordset is still open.
  bool RecordsetOpen() const;
  RecordsetPtr& Recordset() { return recordset_; }
  // Engine text of the last failure of this object ("" after a success).
  const std::string& LastError() const { return error_; }
  // The underlying connection, for transactions; connect first.
  db::Connection& Connection() { return *connection_; }

 private:
  friend class StoreWriteLock;
  bool OpenConnection(std::string* error);

  // The thread's kept connection once connected (ThreadStoreConnection); a closed one before.
  std::shared_ptr<db::Connection> connection_;
  RecordsetPtr recordset_;
  std::string error_;
  // The last opening failed on a store left as it is, which was told already.
  bool openRefusedQuietly_ = false;
};
