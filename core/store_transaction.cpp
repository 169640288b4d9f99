#include "core/store_transaction.h"

namespace {

// The engine's text of a connection's last failure, never empty.
std::string EngineText(CADOConn& conn, const char* what) {
  const std::string& text = conn.Connection().LastError();
  return text.empty() ? std::string(what) : text;
}

}  // namespace

StoreTransaction::StoreTransaction(CADOConn& conn, std::string notSaved) : named_(std::move(notSaved)), conn_(conn) {
  if (!conn_.IsConnected()) conn_.Connect();  // a failure is told by Connect
  if (!conn_.IsConnected()) return;
  lock_.emplace(conn_);
  if (!lock_->Held()) return;  // told by the lock
  tx_.emplace(conn_.Connection());
  // Another program holding the store makes the begin wait the engine's busy time-out and fail.
  if (!tx_->Begun()) ReportDbError(EngineText(conn_, "the transaction could not be begun"));
}

StoreTransaction::~StoreTransaction() {
  tx_.reset();    // rolls back what was not committed
  lock_.reset();  // releases the writers' lock, then tells what it held back
}

bool StoreTransaction::Commit() {
  if (!Begun()) return false;
  if (tx_->Commit()) return true;
  ReportDbError(EngineText(conn_, "the transaction could not be committed"));
  return false;
}
