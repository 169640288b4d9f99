#pragma once
// Loading a shared library at run time, looking up a function in it and unloading it.
//
// A bare name is looked for first in the program folder, then by the system's usual search.
// A Windows-style name "Name.dll" stands for "libName.so" (tried in that order: program
// folder libName.so, program folder Name.so, then libName.so and Name.so by the system
// search), so a caller may keep the name it has always used. Paths go through MapPath.
#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <string>

namespace sys {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();  // unloads
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library; false with the loader's message in Error() when it cannot. A library
  // already loaded in this object is unloaded first.
  bool Load(const std::string& nameOrPath);
  // The same, but a library found as a file (a path, or the program folder) is loaded from a
  // private copy of its bytes: writing over the file in place afterwards (a copy onto it keeps its
  // inode, so a mapping of the file itself would see the new bytes) never changes what runs. Only a
  // file whose last change lies the settle time or more from the clock, on either side, is copied
  // (see SetPrivateCopySettleTime): one changed later may still be being written in place (a copy
  // that pauses, a slow writer), its first bytes new and its last ones old, and looks unchanged
  // between two writes. The copy is a file of this process's own, whole, in memory (/dev/shm, else
  // the temporary folder, the first that lets its files run), so that tools name what runs in it;
  // it is kept for the next loads of the same file while a look at the file finds it unchanged
  // (device, inode, size, modification and change times), and while a change of the file is within
  // the settle time it is what is loaded: the copy last made, a whole library, of the file as it had
  // settled then (older than the file's last settled state where no load came while that stood);
  // else a new copy is made. Where no such file can be made or loaded, the copy is an anonymous
  // memory file, sealed, made at each load, and none is kept. Not loaded, false with the reason in
  // Error(): a file changed within the settle time with no copy of it kept (so, with copies in
  // memory, every load then), one that changed while it was read, one that is not a whole library
  // (a copy onto it caught before its end). A library left to the system's search is loaded from its
  // file as Load does.
  bool LoadPrivateCopy(const std::string& nameOrPath);
  // The address of an exported symbol, or null (with the reason in Error()).
  void* Symbol(const std::string& name);
  template <class Fn>
  Fn Function(const std::string& name) {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  // Unloads; false with the loader's message when the system refuses.
  bool Unload();

  bool IsLoaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }
  // The file that was actually loaded.
  const std::string& Path() const { return path_; }
  // Whether loading `nameOrPath` now would load the very file this object holds: the name still
  // leads to the same path, and the file there is the one that was loaded (same device, inode,
  // size and modification time). False for a library found by the system's search, whose file
  // is not known here, and for one that is not loaded.
  bool StillOnDisk(const std::string& nameOrPath) const;
  // Whether this object, loaded by LoadPrivateCopy from a kept copy, holds the library file as it
  // is now: the name still leads to the same file, that file's kept copy is still the one loaded
  // here and the file is unchanged since it was copied (device, inode, size, modification and
  // change times), the copy as it was written. False for a copy taken in memory, a library found by
  // the system's search, and one not loaded; false too while a change of the file is within the
  // settle time, though a load then takes the same kept copy.
  bool KeptCopyStillCurrent(const std::string& nameOrPath) const;

 private:
  // What identifies a file on disk between two looks at it.
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
  };
  static bool Identify(const std::string& path, FileIdentity& out);
  bool LoadFrom(const std::string& nameOrPath, bool privateCopy);

  void* handle_ = nullptr;
  int copyFd_ = -1;  // the memory file a private copy lives in, open while it is loaded
  std::string keptCopy_;  // the kept copy loaded, when it was one
  std::string error_;
  std::string path_;
  FileIdentity loadedFile_;
  bool identified_ = false;
};

// How far from the program's clock (sys::Clock) a library file's last change must lie, before or
// after it, for LoadPrivateCopy to copy it (30 s by default: twice the longest pause of a slow
// network copy seen; a writer that stops for longer in the middle of its work is not told from
// one that has finished); for tests.
void SetPrivateCopySettleTime(std::chrono::milliseconds settle);

}  // namespace sys
