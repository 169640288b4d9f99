#include "platform/sys/single_instance.h"

#include "platform/sys/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace sys {

SingleInstance::~SingleInstance() { Release(); }

namespace {

// Opens the lock file without following a link and without waiting on a pipe; -1 with errno.
int OpenLockFile(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

SingleInstance::Result SingleInstance::Acquire(const std::string& name, const std::string& folder) {
  if (fd_ >= 0) return Result::kFirst;
  error_.clear();
  reason_.clear();
  std::string dir = folder;
  if (dir.empty()) {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    dir = run && *run ? run : "/tmp";
  }
  if (dir.back() != '/') dir += '/';
  std::string file = name.empty() ? std::string("quorvex") : name;
  for (char& c : file)
    if (c == '/' || c == '\\') c = '_';  // a name, not a path
  path_ = dir + file + ".lock";
  const auto fail = [&](Result r, const std::string& what, int err) {
    reason_ = std::strerror(err);
    error_ = what + " " + path_ + ": " + reason_;
    return r;
  };
  // What stands under the name is looked at before anything opens it: a device or a pipe is not
  // opened at all.
  struct stat st;
  if (lstat(path_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(Result::kNotAFile, "not a plain file:", EINVAL);
  } else if (errno != ENOENT) {
    return fail(Result::kUnopenable, "cannot look at", errno);
  }
  // Close-on-exec: programs we start must not inherit (and so keep) the lock.
  int fd = OpenLockFile(path_, O_RDWR | O_CREAT);
  int openError = fd < 0 ? errno : 0;
  // Another user's lock file can still be locked through a descriptor open for reading: that
  // user's program must not be taken for none.
  const bool readOnly = fd < 0 && openError == EACCES;
  if (readOnly) {
    fd = OpenLockFile(path_, O_RDONLY);
    // No file to read (a folder the user cannot write): the refused creation is the cause.
    if (fd < 0 && errno != ENOENT) openError = errno;
  }
  if (fd < 0) {
    const int err = openError;
    if (err == ELOOP || err == EISDIR) return fail(Result::kNotAFile, "not a plain file:", err);
    if (err == EROFS) return fail(Result::kReadOnly, "cannot write", err);
    // A lock file that is there and cannot be opened may be held: it is never taken for none.
    struct stat there;
    if (lstat(path_.c_str(), &there) == 0 || errno != ENOENT) return fail(Result::kUnopenable, "cannot open", err);
    return fail(Result::kError, "cannot make", err);
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    close(fd);
    return fail(Result::kNotAFile, "not a plain file:", S_ISREG(st.st_mode) ? err : EINVAL);
  }
  // Readable by every user whatever the umask of its maker: a program of another user that
  // could not open it could not see it held. Only its owner can change it; the failure of
  // anyone else leaves it as it is.
  if (!readOnly && (st.st_mode & 0444) != 0444) fchmod(fd, (st.st_mode & 0666) | 0444);
  int rc = 0;
  int err = 0;
  const IoFault fault = CheckIo(IoOp::Lock, path_);
  if (fault.error != 0) {
    rc = -1;
    err = fault.error;
  } else {
    do {
      rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    err = errno;
  }
  if (rc != 0 && err == EWOULDBLOCK) {
    close(fd);
    return Result::kNotFirst;
  }
  // The holder's process id, for whoever looks at the file.
  // Only informative: a failed write leaves the lock, which is what counts.
  if (!readOnly) {
    File lockFile;
    lockFile.Adopt(fd, path_);
    const std::string pid = std::to_string(getpid()) + "\n";
    if (lockFile.Truncate(0)) lockFile.WriteAll(pid.data(), pid.size());
    fd = lockFile.Release();
  }
  fd_ = fd;
  writable_ = !readOnly;
  // Without locks (ENOLCK, EOPNOTSUPP …) the file stays open: the caller runs unprotected.
  if (rc != 0) return fail(Result::kNoLocking, "cannot lock", err);
  return Result::kFirst;
}

std::function<bool()> SingleInstance::NoteJob(const std::string& lines) const {
  if (fd_ < 0 || !writable_) return {};
  const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return {};
  auto file = std::make_shared<File>();
  file->Adopt(fd, path_);
  const std::string text = std::to_string(getpid()) + "\n" + lines;
  // Written over from the start, then cut to its length: a reader never finds it empty.
  return [file, text] {
    return file->WriteAllAt(text.data(), text.size(), 0) && file->Truncate(static_cast<off_t>(text.size()));
  };
}

void SingleInstance::Release() {
  writable_ = false;
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

}  // namespace sys
