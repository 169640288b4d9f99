/*
 * Writes results the way a count does and reads them back. SaveCount stores a sample's raw record
 * and then its Person row; RowsWithTheirRecords checks each stored result against the record
 * RecordOf makes for its number; StoreDump turns a whole store into comparable text. RecordOf is
 * the one source of every sample's bytes, so writer and checker agree.
 */
#include "counted_results.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "analyzer/raw_test_data.h"
#include "core/ado_conn.h"

namespace counted {

std::string RecordOf(int n) {
  // Bins that are counts (a restore refuses a record holding anything else), no two samples alike.
  std::string r(analyzer::kRawDataRecordSize, '\0');
  // Fills the record one float at a time, and a tail shorter than a float stays zero. For n = 1
  // the first bin is (53 + 0) % 249 = 53 and the second is (53 + 28) % 249 = 81.
  for (size_t i = 0; i + sizeof(float) <= r.size(); i += sizeof(float)) {
    const float bin = static_cast<float>((n * 53 + i * 7) % 249);
    std::memcpy(&r[i], &bin, sizeof bin);
  }
  return r;
}

std::string KeyOf(int n) { return analyzer::RawDataKey(kDate, std::to_string(n)); }

void SaveCount(CADOConn& conn, const std::string& dir, int n) {
  const std::string record = RecordOf(n);
  // The record is written first. A failed ASSERT returns from this function, so no row is left
  // without its record.
  ASSERT_EQ(analyzer::WriteRawRecord(dir, KeyOf(n), reinterpret_cast<const uint8_t*>(record.data())),
            analyzer::RawWrite::Written);
  ASSERT_EQ(conn.Execute("insert into Person (SampleNo, TestDate, WBC) values ('" + std::to_string(n) + "', '" + kDate +
                         "', '5.0')"),
            1);
}

std::string RowsWithTheirRecords(const std::string& dir, const std::string& where) {
  std::string rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  // Only rows with a non-empty WBC are results, and the integer cast puts "10" after "2". If the
  // open or the prepare fails, st stays null and the result is "".
  sqlite3_prepare_v2(db, "select SampleNo, TestDate from Person where coalesce(WBC,'')<>'' order by cast(SampleNo as integer)", -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    const std::string no = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string date = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    rows += (rows.empty() ? "" : ",") + no;
    uint8_t back[analyzer::kRawDataRecordSize];
    if (!analyzer::ReadRawRecord(dir, analyzer::RawDataKey(date, no), back))
      ADD_FAILURE() << where << ": sample " << no << " has no raw record";
    else if (std::string(reinterpret_cast<const char*>(back), sizeof back) != RecordOf(std::stoi(no)))
      ADD_FAILURE() << where << ": sample " << no << " has another sample's record";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

std::string StoreDump(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "<cannot open>";
  }
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' order by name", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  for (const std::string& t : tables) {
    out += "[" + t + "]\n";
    // Quoted names and rowid order make dumps of equal content compare equal. A table that cannot
    // be read this way is marked, not skipped.
    const std::string sql = "select * from \"" + t + "\" order by rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      out += "<cannot read>\n";
      continue;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* v = sqlite3_column_text(st, c);
        // Each column ends with "|" and NULL prints as "<null>", so NULL and empty text differ.
        out += v ? reinterpret_cast<const char*>(v) : "<null>";
        out += "|";
      }
      out += "\n";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

void ExchangeRecords(const std::string& path, size_t size, size_t a, size_t b) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Record k starts at byte k * size, so exchanging records 0 and 2 of 4 bytes needs at least 12
  // bytes. Record a is copied out before b's bytes overwrite it.
  ASSERT_GE(bytes.size(), (std::max(a, b) + 1) * size) << path;
  const std::string first = bytes.substr(a * size, size);
  bytes.replace(a * size, size, bytes.substr(b * size, size));
  bytes.replace(b * size, size, first);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void SqlOn(const std::string& store, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql;
  sqlite3_close(db);
}

}  // namespace counted
