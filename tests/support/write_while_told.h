#pragma once
// The store's error box with another thread writing behind it: while it lives, every text the
// store reports on the installing thread is recorded in `told`, and while that box would be up
// another thread writes a row into the system log (its Event `event`), whose outcome (Execute's
// 1 or 0) lands in `otherStored`. The sink is taken away when it ends.
#include <string>
#include <thread>
#include <vector>

#include "core/ado_conn.h"
#include "core/db_errors.h"

namespace support {

class WriteWhileTold {
 public:
  explicit WriteWhileTold(const std::string& event) {
    SetDbErrorSink([this, event](const std::string& text) {
      told.push_back(text);
      std::thread other([this, event] {
        otherStored = CADOConn().Execute("insert into SysLog values('2026-01-05','10:00:00','" + event + "','x')");
      });
      other.join();
    });
  }
  ~WriteWhileTold() { SetDbErrorSink({}); }
  WriteWhileTold(const WriteWhileTold&) = delete;
  WriteWhileTold& operator=(const WriteWhileTold&) = delete;

  std::vector<std::string> told;
  int otherStored = -1;
};

}  // namespace support
