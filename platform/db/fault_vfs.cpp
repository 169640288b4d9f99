#include "platform/db/fault_vfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/db/vfs_wrap.h"
#include "platform/sys/file_io.h"

namespace db {
namespace {

constexpr const char* kName = "quorvex-seam";

sqlite3_vfs g_vfs;

// Our file object; the real one follows it in the same allocation.
struct SeamFile {
  vfs::WrappedFile wrapped;
  const char* name;  // valid until close, as the engine guarantees
  // A journal or log file the engine has just made: its folder entry is flushed with its first
  // flush, and that folder flush passes the seam as well.
  bool newEntry;
};

using vfs::Real;
std::string NameOf(sqlite3_file* f) {
  const char* n = reinterpret_cast<SeamFile*>(f)->name;
  return n ? n : "";
}

int Fault(sqlite3_file* f, sys::IoOp op, int ioerr, size_t* limit = nullptr) {
  const sys::IoFault fault = sys::CheckIo(op, NameOf(f));
  if (limit) *limit = fault.limit;
  if (fault.error == 0) return SQLITE_OK;
  return fault.error == ENOSPC ? SQLITE_FULL : ioerr;
}

int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  // A short write the seam gives is continued with the rest, as the file layer does.
  const char* bytes = static_cast<const char*>(p);
  for (;;) {
    size_t limit = 0;
    if (int rc = Fault(f, sys::IoOp::Write, SQLITE_IOERR_WRITE, &limit); rc != SQLITE_OK) return rc;
    if (limit >= static_cast<size_t>(n)) return Real(f)->pMethods->xWrite(Real(f), bytes, n, at);
    const int part = static_cast<int>(limit);
    if (int rc = Real(f)->pMethods->xWrite(Real(f), bytes, part, at); rc != SQLITE_OK) return rc;
    bytes += part;
    n -= part;
    at += part;
  }
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (int rc = Fault(f, sys::IoOp::Truncate, SQLITE_IOERR_TRUNCATE); rc != SQLITE_OK) return rc;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int Sync(sqlite3_file* f, int flags) {
  if (int rc = Fault(f, sys::IoOp::Sync, SQLITE_IOERR_FSYNC); rc != SQLITE_OK) return rc;
  SeamFile* s = reinterpret_cast<SeamFile*>(f);
  if (s->newEntry) {
    if (!sys::SyncFolder(FolderOf(NameOf(f)))) return SQLITE_IOERR_DIR_FSYNC;
    s->newEntry = false;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = Real(f)->pMethods->xSync(Real(f), flags);
  sys::AddFlushWaitNs(static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count()));
  return rc;
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }

// Memory-mapped reads are left off (version 2 methods), so every write passes xWrite.
const sqlite3_io_methods kMethods = {
    2,        vfs::Close, vfs::Read,  Write,       Truncate,  Sync,     vfs::FileSize, vfs::Lock,
    vfs::Unlock, vfs::CheckReservedLock, vfs::FileControl, vfs::SectorSize, vfs::DeviceCharacteristics, vfs::ShmMap,
    vfs::ShmLock, vfs::ShmBarrier, ShmUnmap, nullptr, nullptr,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  SeamFile* s = reinterpret_cast<SeamFile*>(f);
  s->wrapped.real = reinterpret_cast<sqlite3_file*>(s + 1);
  s->name = name;
  s->wrapped.base.pMethods = nullptr;
  s->newEntry = (flags & SQLITE_OPEN_CREATE) != 0 && name != nullptr &&
                (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL)) != 0;
  if ((flags & SQLITE_OPEN_READONLY) == 0) {
    const sys::IoFault fault = sys::CheckIo(sys::IoOp::Open, name ? name : "");
    if (fault.error != 0) return SQLITE_CANTOPEN;
  }
  sqlite3_vfs* real = vfs::Default();
  const int rc = real->xOpen(real, name, s->wrapped.real, flags, outFlags);
  if (rc == SQLITE_OK || s->wrapped.real->pMethods) s->wrapped.base.pMethods = &kMethods;
  return rc;
}

// The folder flush that makes a deletion durable passes the seam.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  const int rc = vfs::Default()->xDelete(vfs::Default(), name, 0);
  if (rc != SQLITE_OK || !syncDir || name == nullptr) return rc;
  return sys::SyncFolder(FolderOf(name)) ? SQLITE_OK : SQLITE_IOERR_DIR_FSYNC;
}

}  // namespace

const char* FaultSeamVfs() {
  static std::once_flag once;
  std::call_once(once, [] { vfs::Register(&g_vfs, kName, static_cast<int>(sizeof(SeamFile)), Open, Delete); });
  return kName;
}

}  // namespace db
