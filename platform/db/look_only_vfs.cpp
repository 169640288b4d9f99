/*
 * Lets the engine read a store while nothing on the disk changes. Open wraps the main file,
 * journals and logs over the default layer, opened read only and never created; the engine's
 * temporary files go to the default layer unwrapped. Wrapped files pass through the shared
 * wrappers, except that writes, truncations and flushes are refused as read only, size hints
 * succeed without effect, and unmapping the shared index never asks for its removal. Every
 * deletion is refused. LookOnlyVfs registers the layer once and returns its name.
 */
#include "platform/db/look_only_vfs.h"

#include <sqlite3.h>

#include <mutex>

#include "platform/db/vfs_wrap.h"

namespace db {
namespace {

constexpr const char* kName = "quorvex-look-only";
// Open flags that mark a file as part of the store; a file carrying none of them is opened by the
// default layer as it asks.
constexpr int kStoreFiles = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL;

sqlite3_vfs g_vfs;

int Write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int Truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int Sync(sqlite3_file*, int) { return SQLITE_READONLY; }
int FileControl(sqlite3_file* f, int op, void* arg) {
  // A size hint grows the file.
  if (op == SQLITE_FCNTL_SIZE_HINT) return SQLITE_OK;
  return vfs::FileControl(f, op, arg);
}
// The shared index is the other program's: never removed.
int ShmUnmap(sqlite3_file* f, int) { return vfs::Real(f)->pMethods->xShmUnmap(vfs::Real(f), 0); }

const sqlite3_io_methods kMethods = {
    2,         vfs::Close,     vfs::Read,       Write,          Truncate, Sync, vfs::FileSize, vfs::Lock, vfs::Unlock,
    vfs::CheckReservedLock, FileControl, vfs::SectorSize, vfs::DeviceCharacteristics, vfs::ShmMap, vfs::ShmLock,
    vfs::ShmBarrier, ShmUnmap, nullptr,  nullptr,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_vfs* real = vfs::Default();
  // The engine's own temporary files (sorting, a statement's journal) are not the store's.
  if (name == nullptr || (flags & kStoreFiles) == 0) return real->xOpen(real, name, f, flags, outFlags);
  vfs::WrappedFile* s = reinterpret_cast<vfs::WrappedFile*>(f);
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  s->base.pMethods = nullptr;
  // With these flags dropped, a log or journal that is missing is never made and no file opened
  // here is removed when it closes.
  flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE);
  flags |= SQLITE_OPEN_READONLY;
  const int rc = real->xOpen(real, name, s->real, flags, outFlags);
  if (rc == SQLITE_OK || s->real->pMethods) s->base.pMethods = &kMethods;
  return rc;
}

int Delete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

}  // namespace

const char* LookOnlyVfs() {
  static std::once_flag once;
  std::call_once(once, [] { vfs::Register(&g_vfs, kName, static_cast<int>(sizeof(vfs::WrappedFile)), Open, Delete); });
  return kName;
}

}  // namespace db
