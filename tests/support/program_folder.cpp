/*
 * Gives each test a throwaway program folder and small helpers around it: SQL run and queried on
 * the folder's data store through connections of their own, whole-file reads, a piece of a copy
 * written into a file in place, and the program clock set from a file's change time.
 */
#include "tests/support/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "core/ado_conn.h"
#include "core/data_store.h"
#include "platform/db/connection.h"
#include "platform/sys/clock.h"
#include "platform/sys/program_dir.h"

namespace fs = std::filesystem;

namespace support {

ScratchProgramFolder::ScratchProgramFolder(const std::string& prefix, bool withDataStore) {
  // The process id and this per-process counter keep folders apart between test programs and
  // between instances in one program.
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() / (prefix + std::to_string(getpid()) + "_" + std::to_string(counter++));
  // Clears anything left under the same name by an earlier process that had this id.
  fs::remove_all(path_);
  fs::create_directories(path_);
  // Set before the store is created, so the store is made inside this folder.
  sys::SetProgramDir(path_.string());
  if (withDataStore) {
    std::string error;
    if (!CreateDataStoreIfMissing(nullptr, &error)) ADD_FAILURE() << "data store: " << error;
  }
}

ScratchProgramFolder::~ScratchProgramFolder() {
  sys::SetProgramDir("");
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void ScratchProgramFolder::write(const std::string& name, const std::string& content) const {
  const fs::path p = path_ / name;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void ExecSql(const std::string& sql, bool create) {
  db::Connection c;
  db::OpenOptions o;
  o.create = create;
  // ASSERT_TRUE in a void function returns at once, so a failed open skips the Execute.
  ASSERT_TRUE(c.Open(DatabasePath(), o)) << c.LastError();
  ASSERT_TRUE(c.Execute(sql)) << c.LastError() << "\n" << sql.substr(0, 300);
}

std::string QueryText(const std::string& sql, const std::string& nullText) {
  db::Connection c;
  if (!c.Open(DatabasePath())) return "<no database>";
  auto rs = c.OpenRecordset(sql);
  if (!rs->IsOpen()) return "<" + rs->LastError() + ">";
  if (rs->IsEOF()) return "";
  if (rs->Field(0).IsNull()) return nullText;
  return rs->Field(0).AsText();
}

std::string QueryPlan(const std::string& sql) {
  db::Connection c;
  if (!c.Open(DatabasePath())) return "<no database>";
  auto rs = c.OpenRecordset("explain query plan " + sql);
  if (!rs->IsOpen()) return "<" + rs->LastError() + ">";
  std::string plan;
  for (; !rs->IsEOF(); rs->MoveNext()) plan += rs->Field("detail").AsText() + ";";
  return plan;
}

std::string FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string BuiltZentilPath() { return std::string(QUORVEX_PROGRAM_DIR) + "/libZentil.so"; }

void WritePieceInPlace(const std::string& from, const std::string& to, size_t begin, size_t end) {
  const std::string bytes = FileBytes(from);
  {
    // Opening with in|out neither creates nor truncates, so `to` must already exist and its bytes
    // outside [begin, end) stay as they are.
    std::fstream out(to, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(begin));
    out.write(bytes.data() + begin, static_cast<std::streamsize>(end - begin));
    if (!out) ADD_FAILURE() << "cannot write " << to;
  }
  // Example: `from` of 10 bytes, `to` of 20, piece [6, 10): bytes 6 to 9 are written, then `to` is
  // cut to 10 bytes.
  if (end == bytes.size()) fs::resize_file(to, bytes.size());
}

void ClockFromChange(const std::string& path, int64_t seconds) {
  struct stat st {};
  // If stat fails, `st` stays zeroed, so the clock is set `seconds` from the Unix epoch.
  if (stat(path.c_str(), &st) != 0) ADD_FAILURE() << "no file " << path;
  sys::Clock::UseManual(sys::FromUnixSeconds(static_cast<int64_t>(st.st_ctim.tv_sec) + seconds));
}

}  // namespace support
