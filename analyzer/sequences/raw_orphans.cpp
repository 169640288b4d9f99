#include "analyzer/sequences/raw_orphans.h"

#include <mutex>
#include <algorithm>
#include <vector>

#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "core/ado_conn.h"
#include "core/field_read.h"
#include "core/write_log.h"
#include "platform/db/sql_text.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/file_ops.h"

namespace analyzer {

namespace {

// Rows' keys are read this many at a time, in the order of the index on (SampleNo, TestDate), so
// that only the index is read and at most this many keys are held (a full store's keys at once
// would take megabytes, at start-up, when the program's memory is at its peak).
constexpr int kKeysPerRead = 4096;

// Marks, in `keys` (sorted), the key of each row the query gives. False when the rows could not
// all be read. `last` is set to the last row's (SampleNo, TestDate); `got` to the rows read.
bool MarkNamed(CADOConn& conn, const std::string& sql, const std::vector<std::string>& keys,
               std::vector<bool>& named, std::string* lastSample, std::string* lastDate, int* got) {
  RecordsetPtr& rs = conn.OpenRecordset(sql);
  if (!conn.RecordsetOpen()) return false;
  const long expected = rs->RecordCount();
  long read = 0;
  if (HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      ReadField(*rs, 0, *lastSample);
      ReadField(*rs, 1, *lastDate);
      const std::string key = RawDataKey(*lastDate, *lastSample);
      const auto at = std::lower_bound(keys.begin(), keys.end(), key);
      if (at != keys.end() && *at == key) named[static_cast<size_t>(at - keys.begin())] = true;
      ++read;
    }
  }
  conn.CloseRecordset();
  *got = static_cast<int>(read);
  return read == expected;
}

}  // namespace

int RemoveOrphanRawRecords(CADOConn& conn, const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(RawFilesLock());
  const RawPairPaths pair = CurrentRawPair(folder);
  std::vector<std::string> keys;
  {
    std::string index;
    if (!sys::FileExists(pair.index) || !sys::ReadWholeFile(pair.index, &index)) return 0;
    keys.reserve(index.size() / kRawIndexRecordSize);
    for (size_t at = 0; at + kRawIndexRecordSize <= index.size(); at += kRawIndexRecordSize) {
      std::string key = IndexRecordKey(reinterpret_cast<const unsigned char*>(index.data()) + at);
      if (!key.empty() && key.size() < kRawIndexRecordSize) keys.push_back(std::move(key));
    }
  }
  if (keys.empty()) return 0;
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<bool> named(keys.size(), false);
  // Every row's key, whatever the row holds: a record is kept while any row can name it. Rows
  // read only in part would take records from rows not read: then nothing is removed. Rows
  // with a missing key part first (no order of the index goes on past them), then the others
  // in the index's order, each read going on after the last key of the one before.
  std::string lastSample, lastDate;
  int got = 0;
  if (!MarkNamed(conn,
                 "select distinct SampleNo, TestDate from Person where SampleNo is null or TestDate is null",
                 keys, named, &lastSample, &lastDate, &got))
    return 0;
  bool first = true;
  do {
    std::string sql = "select distinct SampleNo, TestDate from Person where SampleNo is not null and "
                      "TestDate is not null";
    if (!first) sql += " and (SampleNo, TestDate) > (" + db::QuoteText(lastSample) + ", " + db::QuoteText(lastDate) + ")";
    sql += " order by SampleNo, TestDate limit " + std::to_string(kKeysPerRead);
    if (!MarkNamed(conn, sql, keys, named, &lastSample, &lastDate, &got)) return 0;
    first = false;
  } while (got == kKeysPerRead);
  std::vector<std::string> orphans;
  for (size_t i = 0; i < keys.size(); ++i)
    if (!named[i]) orphans.push_back(std::move(keys[i]));
  if (orphans.empty()) return 0;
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
