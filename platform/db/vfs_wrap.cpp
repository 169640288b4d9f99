/*
 * Pass-through calls for the program's wrapping file layers. Each file call finds the real layer's
 * file through Real() and forwards to it unchanged. Each layer-wide call ignores the wrapping
 * layer and forwards to the engine's default layer. Register builds a layer from these forwards
 * plus the layer's own open and delete.
 */
#include "platform/db/vfs_wrap.h"

#include <cstring>

namespace db::vfs {

// A wrapper's close can be called after the real open failed, leaving the real file without
// methods, so that case closes nothing and reports success.
int Close(sqlite3_file* f) {
  sqlite3_file* r = Real(f);
  return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), p, n, at); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }

// Looked up once, on the first call, so layers registered later, which are not made the default,
// never change it.
sqlite3_vfs* Default() {
  static sqlite3_vfs* const real = sqlite3_vfs_find(nullptr);
  return real;
}

namespace {

// The first argument is ignored: every wrapping layer shares these, and each one reaches the same
// default layer.
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return Default()->xAccess(Default(), name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return Default()->xFullPathname(Default(), name, n, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) { return Default()->xRandomness(Default(), n, out); }
int Sleep(sqlite3_vfs*, int us) { return Default()->xSleep(Default(), us); }
int CurrentTime(sqlite3_vfs*, double* out) { return Default()->xCurrentTime(Default(), out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return Default()->xGetLastError(Default(), n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return Default()->xCurrentTimeInt64(Default(), out); }

}  // namespace

void Register(sqlite3_vfs* vfs, const char* name, int fileSize,
              int (*open)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*),
              int (*remove)(sqlite3_vfs*, const char*, int)) {
  std::memset(vfs, 0, sizeof *vfs);
  // Version 2 makes the engine read no field past xCurrentTimeInt64, so the version-3 fields can
  // stay zeroed by the memset.
  vfs->iVersion = 2;
  // The wrapper's own bytes come first, then the real file's: a fileSize of 32 over a default of
  // 80 gives 112.
  vfs->szOsFile = fileSize + Default()->szOsFile;
  vfs->mxPathname = Default()->mxPathname;
  vfs->zName = name;
  vfs->xOpen = open;
  vfs->xDelete = remove;
  vfs->xAccess = Access;
  vfs->xFullPathname = FullPathname;
  vfs->xRandomness = Randomness;
  vfs->xSleep = Sleep;
  vfs->xCurrentTime = CurrentTime;
  vfs->xGetLastError = GetLastError;
  vfs->xCurrentTimeInt64 = CurrentTimeInt64;
  sqlite3_vfs_register(vfs, 0);
}

}  // namespace db::vfs
