#pragma once
// What the data store's own file layers share: each wraps the engine's default layer, doing its
// own work in a few calls and passing every other call on unchanged.
#include <sqlite3.h>

namespace db::vfs {

// A file of a wrapping layer: the engine's file object, then the real layer's file it passes to
// (kept in the same allocation, after the wrapping layer's own members).
struct WrappedFile {
  sqlite3_file base;
  sqlite3_file* real;
};
inline sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<WrappedFile*>(f)->real; }

// Calls of an open file passed on to the real layer's file.
int Close(sqlite3_file* f);
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at);
int FileSize(sqlite3_file* f, sqlite3_int64* size);
int Lock(sqlite3_file* f, int level);
int Unlock(sqlite3_file* f, int level);
int CheckReservedLock(sqlite3_file* f, int* out);
int FileControl(sqlite3_file* f, int op, void* arg);
int SectorSize(sqlite3_file* f);
int DeviceCharacteristics(sqlite3_file* f);
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out);
int ShmLock(sqlite3_file* f, int offset, int n, int flags);
void ShmBarrier(sqlite3_file* f);

// The engine's default layer.
sqlite3_vfs* Default();
// Fills `vfs` as a layer named `name` whose files are `fileSize` bytes before the real file's,
// with its own open and delete, every other call going to the default layer, and registers it
// (not as the default).
void Register(sqlite3_vfs* vfs, const char* name, int fileSize,
              int (*open)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*),
              int (*remove)(sqlite3_vfs*, const char*, int));

}  // namespace db::vfs
