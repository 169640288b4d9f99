#pragma once
// CADOConn: a screen's or a thread's own way to the data store Vantorium.mdb in the program
// folder. Five operations (Connect, OpenRecordset, Execute, CloseRecordset, Disconnect), each
// holding the process-wide DbLock for its whole length, so no two threads are inside the engine's
// open, execute or close calls at once. Reading fields of an opened recordset runs outside the
// lock; every CADOConn is used by one thread only.
//
// Engine errors are reported through ReportDbError (the operator sees the engine's text; see
// db_errors.h) after the lock is released, and the operation ends as failed. Nothing throws.
//
//   CADOConn conn;
//   RecordsetPtr& rs = conn.OpenRecordset("Select * from SysSetting");
//   if (conn.RecordsetOpen() && !rs->IsBOF()) ReadField(*rs, "SLanguage", language);
//   conn.CloseRecordset();
//   conn.Execute("update SysSetting set SLanguage=1");
#include <memory>
#include <mutex>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

using RecordsetPtr = std::shared_ptr<db::Recordset>;

// The one lock of the data layer; re-entrant for the thread that holds it.
std::recursive_mutex& DbLock();

// Full path of the data store: the program folder + "Vantorium.mdb".
std::string DatabasePath();

// A store that the start-up found unfit to be written (core/store_check.h) is left as it is:
// while a refusal text is set, every CADOConn opens the store only to look into it, changing
// nothing on the disk (no write, no log, no index), and a statement it is asked to run is not
// run but reported with that text. An empty text makes the store writable again (a restored
// store that passed the check).
void LeaveStoreAsItIs(const std::string& refusal);
bool StoreLeftAsItIs();
// The refusal text in place of the engine's own when the store is left as it is and the engine
// refused a write on its look-only connection (a transaction begun on it, say); else `text`.
std::string InTermsOfAStoreLeftAsItIs(const std::string& text);

class CADOConn {
 public:
  CADOConn();
  virtual ~CADOConn();
  CADOConn(const CADOConn&) = delete;
  CADOConn& operator=(const CADOConn&) = delete;

  // Opens a new connection to the data store (dropping the one held). A failure is reported;
  // the object then holds no connection, and the next OpenRecordset or Execute tries again.
  void Connect();

  // Opens a recordset on the SQL text, connecting first when needed, and returns the object's
  // own recordset pointer. It is never null: after a failure (reported) it points to a
  // recordset that is not open, whose reads give Null and whose moves fail.
  RecordsetPtr& OpenRecordset(const std::string& sql);

  // Runs an SQL text, connecting first when needed. 1 on success, 0 after a (reported) failure.
  int Execute(const std::string& sql);

  // Closes the held recordset if it is open. Safe at any time.
  void CloseRecordset();

  // Closes the recordset and the connection. Safe when never connected. The object can
  // connect again afterwards.
  void Disconnect();

  bool IsConnected() const;
  // Whether the last OpenRecordset succeeded and its recordset is still open.
  bool RecordsetOpen() const;
  RecordsetPtr& Recordset() { return recordset_; }
  // Engine text of the last failure of this object ("" after a success).
  const std::string& LastError() const { return error_; }
  // The underlying connection, for transactions; connect first.
  db::Connection& Connection() { return connection_; }

 private:
  bool ConnectLocked(std::string* error);

  db::Connection connection_;
  RecordsetPtr recordset_;
  std::string error_;
};
