#pragma once
// The stored result whose deliveries the delivery tests follow: its key and the copy the
// automatic send is handed.
#include <string>

#include "core/result_delivery.h"
#include "measurement/result_save.h"

namespace delivery_sample {

inline const DeliveryKey kKey{"23", "2026-03-07", "11:12:13"};

inline measurement::HandOffSnapshot Snapshot() {
  measurement::HandOffSnapshot s;
  s.sampleNo = kKey.sampleNo;
  s.testDate = kKey.testDate;
  s.testTime = kKey.testTime;
  s.name = "Ann";
  s.age = "35 Y";
  for (int i = 0; i < 20; ++i) s.values[i] = std::to_string(i) + ".0";
  return s;
}

}  // namespace delivery_sample
