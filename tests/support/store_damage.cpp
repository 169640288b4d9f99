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

std::string CommittedLogOf(const std::string& path, const std::string& sql) {
  const std::string copy = path + ".killed";
  for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(copy + tail);
  std::filesystem::copy_file(path, copy);
  std::string bytes;
  {
    db::Connection c;
    if (!c.Open(copy) || !c.Execute("pragma wal_autocheckpoint=0") || !c.Execute(sql)) {
      ADD_FAILURE() << c.LastError();
      return {};
    }
    bytes = FileBytes(copy + "-wal");
  }
  for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(copy + tail);
  if (bytes.empty()) ADD_FAILURE() << "no log was made";
  return bytes;
}

std::string JournalOf(const std::string& path, const std::string& sql) {
  std::string bytes;
  db::Connection c;
  db::OpenOptions o;
  o.keepJournalMode = true;
  // A journal is played back only once the engine has flushed it, which it does before its
  // change reaches the file (until then its header's magic number is left zero): rows enough for
  // the change to spill out of a cache of a few pages.
  if (!c.Open(path, o) || !c.Execute("pragma journal_mode=DELETE") ||
      !c.Execute("with recursive n(i) as (select 1 union all select i+1 from n where i < 3000) "
                 "insert into Person(SampleNo, TestDate) select cast(i + 1000 as text), '2026-12-02' from n") ||
      !c.Execute("pragma cache_size=5") || !c.Begin() || !c.Execute(sql) ||
      !c.Execute("update Person set Name='a name long enough to grow every row of the table'")) {
    ADD_FAILURE() << c.LastError();
    return {};
  }
  bytes = FileBytes(path + "-journal");
  c.Rollback();
  if (bytes.empty()) ADD_FAILURE() << "no journal was made";
  return bytes;
}

}  // namespace support
