/*
 * Converts between a sample's three histograms and the fixed-size raw data record that the
 * analyzer layer reads and writes. A record holds WBC, RBC and PLT back to back. The write and
 * both readers use the same offsets, so any change to the layout must be made in both places.
 */
#include "measurement/raw_files.h"

#include <cstring>

namespace measurement {

// The offsets 1024 and 2048 below rely on this size match and on the WBC and RBC arrays each
// taking 1024 bytes.
static_assert(sizeof(HistogramBuffers) == kTestDataRecordSize, "one data record is the three histograms");

TestDataWrite WriteTestDataRecord(const std::string& folder, const std::string& key, const HistogramBuffers& h,
                                  std::string* error, int64_t waitMs) {
  // Little-endian floats; this platform stores them so.
  uint8_t record[kTestDataRecordSize];
  std::memcpy(record, h.wbc, sizeof h.wbc);
  std::memcpy(record + 1024, h.rbc, sizeof h.rbc);
  std::memcpy(record + 2048, h.plt, sizeof h.plt);
  // A negative waitMs waits for the raw files' lock as long as it takes; any other value bounds
  // the wait.
  return waitMs < 0 ? analyzer::WriteRawRecord(folder, key, record, error)
                    : analyzer::WriteRawRecordWithin(folder, key, record, waitMs, error);
}

namespace {

void Split(const uint8_t* record, HistogramBuffers* out) {
  std::memcpy(out->wbc, record, sizeof out->wbc);
  std::memcpy(out->rbc, record + 1024, sizeof out->rbc);
  std::memcpy(out->plt, record + 2048, sizeof out->plt);
}

}  // namespace

TestDataRead ReadTestDataRecordWithin(const std::string& folder, const std::string& key, HistogramBuffers* out,
                                      int64_t waitMs) {
  uint8_t record[kTestDataRecordSize];
  const TestDataRead r = analyzer::ReadRawRecordWithin(folder, key, record, waitMs);
  // `out` is filled only on Found; on any other outcome it keeps what it held before.
  if (r == TestDataRead::Found) Split(record, out);
  return r;
}

TestDataRead ReadTestDataRecordAsWriter(const std::string& folder, const std::string& key, HistogramBuffers* out) {
  uint8_t record[kTestDataRecordSize];
  const TestDataRead r = analyzer::ReadRawRecordAsWriter(folder, key, record);
  if (r == TestDataRead::Found) Split(record, out);
  return r;
}

bool ReadTestDataRecord(const std::string& folder, const std::string& key, HistogramBuffers* out) {
  uint8_t record[kTestDataRecordSize];
  if (!analyzer::ReadRawRecord(folder, key, record)) return false;
  Split(record, out);
  return true;
}

}  // namespace measurement
