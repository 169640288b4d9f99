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

}  // namespace support
