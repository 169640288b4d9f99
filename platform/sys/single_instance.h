#pragma once
// Lets only one copy of the program run. The first copy takes an exclusive lock on a lock
// file and holds it for the life of the process (the system drops it when the process ends,
// however it ends, so a crash never leaves a stale lock). A second copy learns that it is
// not the first and can quit.
//
// The lock file is <folder>/<name>.lock, where the folder is, unless given:
// $XDG_RUNTIME_DIR when set, else /tmp — one per user session, like a named mutex. Given a
// folder of data, it keeps every program of every user and session but one away from it: the
// file is made readable by every user whatever the umask, and a lock file another user made is
// locked through a descriptor open for reading. The file is never opened through a link, and
// only a plain file serves: a link named like it would otherwise have its target truncated.
#include <functional>
#include <string>

namespace sys {

class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();  // releases the lock
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  enum class Result {
    kFirst,       // this process holds the lock
    kNotFirst,    // another process holds it
    kUnopenable,  // the lock file is there but this user cannot open it (another account's, or
                  // mode 000): whether it is held cannot be told (see Error(): the file and why)
    kReadOnly,    // the folder is on a read-only file system: no lock file can be made or written
    kNotAFile,    // the lock file's name is a link, a folder or anything but a plain file
    kNoLocking,   // the file is open but its file system offers no locks: nothing is locked,
                  // the file is kept open as if held (see Error())
    kError,       // there is no lock file and none could be made (see Error())
  };
  Result Acquire(const std::string& name, const std::string& folder = std::string());
  void Release();
  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  // The system's words for the failure in Error() alone ("Permission denied").
  const std::string& Reason() const { return reason_; }
  const std::string& LockPath() const { return path_; }
  // The writing of `lines` after the holder's process id in the lock file this process holds,
  // for a program that finds it held to read. A job to run where a disk that does not answer
  // keeps nobody waiting: it has a descriptor of its own on the file (keeping the lock until it
  // has run), so it may run after this object let go. Empty when this process holds no lock file
  // it may write.
  std::function<bool()> NoteJob(const std::string& lines) const;

 private:
  int fd_ = -1;
  bool writable_ = false;
  std::string path_;
  std::string error_;
  std::string reason_;
};

}  // namespace sys
