#pragma once
// A transaction of the data store with its telling, the one way every screen and thread writes
// several statements that belong together:
//
//   StoreTransaction t(conn, NotSavedText(language));  // connects when needed, takes the writers'
//   if (!t.Begun()) return false;                      // lock, begins; a refusal is told
//   if (!conn.Execute(...)) return false;              // told, rolled back
//   return t.Commit();                                 // told when refused
//
// Every refusal on the way (the connection, the writers' lock given up on the screen's thread,
// a begin or a commit the engine refuses, another program holding the store, a statement
// refused) reaches the operator once the writers' lock is released, in their language, headed
// by `notSaved`: the operator's sentence naming what was not saved (DbChangeNamed). What is not
// committed is rolled back when the object ends.
#include <optional>
#include <string>

#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "platform/db/connection.h"

class StoreTransaction {
 public:
  StoreTransaction(CADOConn& conn, std::string notSaved);
  ~StoreTransaction();
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  // Whether the transaction runs: false when it could not be begun (told).
  bool Begun() const { return tx_.has_value() && tx_->Begun(); }
  // Commits; false (told, rolled back) when the engine refuses or it was never begun.
  bool Commit();

 private:
  // Declared first, so it ends last: what the lock held back is told under its name.
  DbChangeNamed named_;
  std::optional<StoreWriteLock> lock_;
  std::optional<db::Transaction> tx_;
  CADOConn& conn_;
};
