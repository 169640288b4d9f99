#pragma once
// What a start after an end at this moment would name of the results' deliveries: each row is
// committed as it is written, so the store now is what the next start reads.
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "core/result_delivery.h"

namespace support {

// The English words of the first open delivery; "" when none is open.
inline std::string NamedAtStart() {
  CADOConn conn;
  bool ok = false;
  const std::vector<OpenDelivery> open = OpenDeliveries(conn, &ok);
  conn.Disconnect();
  return ok && !open.empty() ? OpenDeliveryText(open[0], 1) : std::string();
}

}  // namespace support
