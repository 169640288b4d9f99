#include "analyzer/sequences/raw_orphans.h"

#include <mutex>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "core/ado_conn.h"
#include "core/field_read.h"
#include "core/write_log.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/file_ops.h"

namespace analyzer {

int RemoveOrphanRawRecords(CADOConn& conn, const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(RawFilesLock());
  const RawPairPaths pair = CurrentRawPair(folder);
  std::string index;
  if (!sys::FileExists(pair.index) || !sys::ReadWholeFile(pair.index, &index)) return 0;
  std::unordered_set<std::string> indexed;
  indexed.reserve(index.size() / kRawIndexRecordSize);
  for (size_t at = 0; at + kRawIndexRecordSize <= index.size(); at += kRawIndexRecordSize) {
    const std::string key = IndexRecordKey(reinterpret_cast<const unsigned char*>(index.data()) + at);
    if (!key.empty() && key.size() < kRawIndexRecordSize) indexed.insert(key);
  }
  if (indexed.empty()) return 0;
  // Every row's key, whatever the row holds: a record is kept while any row can name it. Rows
  // read only in part would take records from rows not read: then nothing is removed.
  RecordsetPtr& rs = conn.OpenRecordset("select distinct SampleNo, TestDate from Person");
  if (!conn.RecordsetOpen()) return 0;
  const long expected = rs->RecordCount();
  long read = 0;
  if (HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      std::string date, sampleNo;
      ReadField(*rs, 0, sampleNo);
      ReadField(*rs, 1, date);
      indexed.erase(RawDataKey(date, sampleNo));
      ++read;
    }
  }
  conn.CloseRecordset();
  if (read != expected || indexed.empty()) return 0;
  std::vector<std::string> orphans(indexed.begin(), indexed.end());
  std::sort(orphans.begin(), orphans.end());
  std::string error;
  int removed = 0;
  if (!RemoveRawRecords(folder, orphans, &error, &removed)) {
    WriteLog("Removing " + std::to_string(orphans.size()) + " raw records of no result failed: " + error);
    return 0;
  }
  WriteLog(std::to_string(removed) + " raw records of no result removed (" + orphans.front() +
           (orphans.size() > 1 ? " ... " + orphans.back() : std::string()) + ")");
  return removed;
}

}  // namespace analyzer
