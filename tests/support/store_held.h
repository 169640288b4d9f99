#pragma once
// The data store held by another program, as a copy tool or a viewer of the store holds it:
// while one lives, a second connection (the engine's own, outside the program's connections)
// holds the store's write lock, so every transaction the program begins waits the engine's busy
// time-out and is refused ("database is locked"), and so is every write; reads go on. The lock
// is let go when it ends (or by Release).
#include <gtest/gtest.h>

#include <string>

#include "core/ado_conn.h"
#include "platform/db/connection.h"

namespace support {

class StoreHeldElsewhere {
 public:
  StoreHeldElsewhere() {
    EXPECT_TRUE(holder_.Open(DatabasePath(), {.busyTimeoutMs = 0})) << holder_.LastError();
    // In the store's log mode an exclusive transaction keeps every other writer out.
    held_ = holder_.Execute("BEGIN EXCLUSIVE");
    EXPECT_TRUE(held_) << holder_.LastError();
  }
  ~StoreHeldElsewhere() { Release(); }
  StoreHeldElsewhere(const StoreHeldElsewhere&) = delete;
  StoreHeldElsewhere& operator=(const StoreHeldElsewhere&) = delete;

  void Release() {
    if (held_) holder_.Execute("ROLLBACK");
    held_ = false;
    holder_.Close();
  }

 private:
  db::Connection holder_;
  bool held_ = false;
};

}  // namespace support
