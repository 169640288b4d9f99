/*
 * Reads the raw histogram record of one stored sample from the raw data files and splits it into
 * its WBC, RBC and PLT float arrays. Each reader builds a key from the test date and sample number
 * and reads into a local record of the analyzer's record size. It copies into the caller's buffer
 * only after a successful read, so any failure leaves that buffer as it was. The folder is the
 * configured program folder, or the program's own directory while that setting is still empty.
 */
#include <cstring>

#include "analyzer/raw_test_data.h"
#include "core/app_settings.h"
#include "platform/sys/program_dir.h"
#include "printing/histogram_print.h"

bool ReadTestDataRecordIn(const std::string& folder, uint8_t* buffer, const std::string& testDate,
                          const std::string& sampleNo) {
  const std::string key = analyzer::RawDataKey(testDate, sampleNo);
  // An empty key means the date and number gave no usable key, so the files are never opened.
  if (key.empty()) return false;
  uint8_t record[analyzer::kRawDataRecordSize];
  if (!analyzer::ReadRawRecord(folder, key, record)) return false;
  std::memcpy(buffer, record, sizeof record);
  return true;
}

bool ReadTestDataRecord(uint8_t* buffer, const std::string& testDate, const std::string& sampleNo) {
  // The folder the sample writer uses; before the start-up has set it, the program's own.
  const std::string folder = AppSettings.ProgramFolder.empty() ? sys::ProgramDir() : AppSettings.ProgramFolder;
  return ReadTestDataRecordIn(folder, buffer, testDate, sampleNo);
}

analyzer::RawRead ReadTestDataRecordWithin(uint8_t* buffer, const std::string& testDate, const std::string& sampleNo,
                                           int64_t waitMs) {
  const std::string key = analyzer::RawDataKey(testDate, sampleNo);
  if (key.empty()) return analyzer::RawRead::Missing;
  const std::string folder = AppSettings.ProgramFolder.empty() ? sys::ProgramDir() : AppSettings.ProgramFolder;
  uint8_t record[analyzer::kRawDataRecordSize];
  const analyzer::RawRead r = analyzer::ReadRawRecordWithin(folder, key, record, waitMs);
  // Busy and Missing both leave the caller's buffer untouched; only Found copies the record.
  if (r == analyzer::RawRead::Found) std::memcpy(buffer, record, sizeof record);
  return r;
}

void SplitTestDataRecord(const uint8_t* record, float wbc[256], float rbc[256], float plt[128]) {
  // Little-endian IEEE floats, as the writer stores them on this machine.
  std::memcpy(wbc, record, 256 * sizeof(float));
  // The offsets are in bytes: 256 floats of 4 bytes take 1024, so RBC starts at 1024, PLT at 2048,
  // and PLT's 128 floats end the record at 2560.
  std::memcpy(rbc, record + 1024, 256 * sizeof(float));
  std::memcpy(plt, record + 2048, 128 * sizeof(float));
}
