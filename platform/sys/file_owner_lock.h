#pragma once
// Keeps every program but one off a file, whatever path leads to it: the lock is taken on the
// file itself (its device and inode), so a hard link, a symbolic link or a bind mount of it in
// another program folder meets the same lock.
//
// It is an open-file-description lock on one byte of the file, held by the descriptor this
// object keeps. Unlike a process-associated (POSIX) lock it is not dropped by a close of another
// descriptor of the file in the process. The byte is past the data store engine's own lock bytes
// (0x40000000 .. +511), in the page the engine never reads nor writes, so the engine's locks of
// this or any other program never meet it.
//
// The engine's own locks on the file are process-associated: closing this object's descriptor
// drops them too. Release only once no connection of the process is open on the file.
#include <string>

namespace sys {

class FileOwnerLock {
 public:
  FileOwnerLock() = default;
  ~FileOwnerLock();  // releases
  FileOwnerLock(const FileOwnerLock&) = delete;
  FileOwnerLock& operator=(const FileOwnerLock&) = delete;

  enum class Result {
    kTaken,       // this object holds it
    kInUse,       // another program (or another descriptor) holds it
    kMissing,     // nothing to lock: no file at the path, or no plain file
    kUnopenable,  // the file is there and this user may not open it (see Reason())
    kNoLocking,   // its file system offers no locks (see Reason()): nothing is held
  };
  // Locks the file `path` leads to. A file this user may only read is locked for reading after a
  // look that no other program holds it (a program that may write it takes it for writing).
  Result Acquire(const std::string& path);
  void Release();
  bool Held() const { return fd_ >= 0; }
  // Whether the lock is held on the file `path` leads to now (not on one since renamed over or
  // removed).
  bool IsFileAt(const std::string& path) const;
  // Exchanges what the two hold, so a lock taken on a new file can take the place of the old one
  // before that one is let go.
  void Swap(FileOwnerLock& other);
  // The system's words for a kUnopenable or kNoLocking outcome ("Permission denied").
  const std::string& Reason() const { return reason_; }

 private:
  int fd_ = -1;
  std::string reason_;
};

}  // namespace sys
