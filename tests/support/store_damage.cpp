#include "tests/support/store_damage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/db/connection.h"
#include "tests/support/program_folder.h"

namespace support {

bool DamageTablePage(const std::string& path, const std::string& table) {
  int64_t root = 0, pageSize = 0;
  {
    db::Connection c;
    db::OpenOptions o;
    o.lookOnly = true;  // makes nothing beside the file
    if (!c.Open(path, o)) {
      ADD_FAILURE() << c.LastError();
      return false;
    }
    auto rs = c.OpenRecordset("select rootpage from sqlite_master where type='table' and name='" + table + "'");
    if (rs->IsOpen() && !rs->IsEOF()) root = rs->Field(0).AsInt(0);
    rs = c.OpenRecordset("pragma page_size");
    if (rs->IsOpen() && !rs->IsEOF()) pageSize = rs->Field(0).AsInt(0);
  }
  if (root < 2 || pageSize < 512) {
    ADD_FAILURE() << "no root page of " << table << " in " << path;
    return false;
  }
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp((root - 1) * pageSize);
  // 0x77 is no page type, and the cell counts and offsets read from it point outside the page.
  const std::string garbage(static_cast<size_t>(pageSize), '\x77');
  f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  f.flush();
  if (!f) {
    ADD_FAILURE() << "cannot write page " << root << " of " << path;
    return false;
  }
  return true;
}

std::string FileFingerprint(const std::string& path) {
  const std::string bytes = FileBytes(path);
  uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%zu bytes, %016llx", bytes.size(), static_cast<unsigned long long>(h));
  return text;
}

std::map<std::string, std::string> StoreFiles(const std::string& path) {
  std::map<std::string, std::string> files;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string file = path + suffix;
    if (std::filesystem::exists(file)) files[std::filesystem::path(file).filename().string()] = FileFingerprint(file);
  }
  return files;
}

namespace {

// A copy of `path` beside it, changed by `sql` on a connection in `mode`, whose `log` file is
// read while the connection is still open (and the change, in rollback mode, not committed).
std::string LogOfAChange(const std::string& path, const std::string& sql, const char* mode, const char* log) {
  const std::string copy = path + ".killed";
  for (const char* tail : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(copy + tail);
  std::filesystem::copy_file(path, copy);
  std::string bytes;
  {
    db::Connection c;
    db::OpenOptions o;
    o.keepJournalMode = true;
    if (!c.Open(copy, o) || !c.Execute(std::string("pragma journal_mode=") + mode) ||
        !c.Execute("pragma wal_autocheckpoint=0")) {
      ADD_FAILURE() << c.LastError();
      return {};
    }
    const bool rollback = std::string(mode) != "WAL";
    if ((rollback && !c.Begin()) || !c.Execute(sql)) {
      ADD_FAILURE() << c.LastError();
      return {};
    }
    bytes = FileBytes(copy + log);
    if (rollback) c.Rollback();
  }
  for (const char* tail : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(copy + tail);
  if (bytes.empty()) ADD_FAILURE() << "no " << log << " was made";
  return bytes;
}

}  // namespace

std::string CommittedLogOf(const std::string& path, const std::string& sql) {
  return LogOfAChange(path, sql, "WAL", "-wal");
}

std::string JournalOf(const std::string& path, const std::string& sql) {
  return LogOfAChange(path, sql, "DELETE", "-journal");
}

}  // namespace support
