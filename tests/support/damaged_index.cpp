/*
 * Damages an index on disk with SQLite itself. RebuildIndex reads the index's stored definition
 * and table from sqlite_master, drops the index and creates a replacement from the caller's
 * builder. It then writes the old definition text back through writable_schema and raises
 * schema_version. MakeIndexMissRows and MakeIndexHoldKeys differ only in the replacement they
 * build.
 */
#include "tests/support/damaged_index.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace support {
namespace {

// Gives "" when preparing fails, no row comes back or the value is NULL; finalize also accepts the
// null statement a failed prepare leaves.
std::string Text(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  std::string text;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
      sqlite3_column_text(st, 0))
    text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  return text;
}

bool Run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
  // A non-fatal failure with SQLite's message and the statement, so RebuildIndex's && chain stops
  // at the first failing step and the database is still closed.
  if (!ok) ADD_FAILURE() << (error ? error : "") << "\n" << sql;
  sqlite3_free(error);
  return ok;
}

// Doubles each single quote: it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

// Builds `index` anew by `build` (given its definition), then puts its definition back as it was.
void RebuildIndex(const std::string& storePath, const std::string& index,
                  const std::function<std::string(const std::string& sql, const std::string& table)>& build) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(storePath.c_str(), &db), SQLITE_OK);
  const std::string sql = Text(db, "select sql from sqlite_master where type='index' and name=" + Quoted(index));
  const std::string table = Text(db, "select tbl_name from sqlite_master where type='index' and name=" + Quoted(index));
  ASSERT_FALSE(sql.empty()) << index;
  const bool ok = Run(db, "drop index " + index) && Run(db, build(sql, table)) &&
                  Run(db, "PRAGMA writable_schema=ON") &&
                  Run(db, "update sqlite_master set sql=" + Quoted(sql) + " where name=" + Quoted(index)) &&
                  // Every connection reads the schema anew.
                  Run(db, "PRAGMA schema_version=" + std::to_string(std::stol(Text(db, "PRAGMA schema_version")) + 1)) &&
                  Run(db, "PRAGMA writable_schema=OFF");
  sqlite3_close(db);
  ASSERT_TRUE(ok);
}

}  // namespace

// With `missing` "SampleNo=3", a definition "CREATE INDEX i ON t(a)" is rebuilt as "CREATE INDEX i
// ON t(a) where not (SampleNo=3)".
void MakeIndexMissRows(const std::string& storePath, const std::string& index, const std::string& missing) {
  // The same index over the other rows only.
  RebuildIndex(storePath, index,
               [&](const std::string& sql, const std::string&) { return sql + " where not (" + missing + ")"; });
}

void MakeIndexHoldKeys(const std::string& storePath, const std::string& index, const std::string& keys) {
  RebuildIndex(storePath, index, [&](const std::string&, const std::string& table) {
    return "create index " + index + " on " + table + "(" + keys + ")";
  });
}

}  // namespace support
