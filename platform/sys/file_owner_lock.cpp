#include "platform/sys/file_owner_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sys {

namespace {

// Past the engine's pending, reserved and shared lock bytes, in the page they sit in.
constexpr off_t kOwnerByte = 0x40000000 + 512;

// Opens without waiting on a pipe; -1 with errno.
int OpenFile(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int LockByte(int fd, int cmd, short type, struct flock* out = nullptr) {
  struct flock l;
  std::memset(&l, 0, sizeof l);
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = kOwnerByte;
  l.l_len = 1;
  int rc;
  do {
    rc = fcntl(fd, cmd, &l);
  } while (rc != 0 && errno == EINTR);
  if (out) *out = l;
  return rc;
}

}  // namespace

FileOwnerLock::~FileOwnerLock() { Release(); }

FileOwnerLock::Result FileOwnerLock::Acquire(const std::string& path) {
  if (fd_ >= 0) return Result::kTaken;
  reason_.clear();
  // Nothing but a plain file is opened: a pipe or a device under the name is no data file.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Result::kMissing;
  bool writable = true;
  int fd = OpenFile(path, O_RDWR);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = OpenFile(path, O_RDONLY);
  }
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return Result::kMissing;
    reason_ = std::strerror(err);
    return Result::kUnopenable;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Result::kMissing;
  }
  int rc = 0;
  if (writable) {
    rc = LockByte(fd, F_OFD_SETLK, F_WRLCK);
  } else {
    // A descriptor for reading takes only a shared lock, which would not meet another reader's:
    // any holder, reader or writer, is looked for first.
    struct flock seen;
    rc = LockByte(fd, F_OFD_GETLK, F_WRLCK, &seen);
    if (rc == 0 && seen.l_type != F_UNLCK) {
      close(fd);
      return Result::kInUse;
    }
    if (rc == 0) rc = LockByte(fd, F_OFD_SETLK, F_RDLCK);
  }
  if (rc != 0) {
    const int err = errno;
    close(fd);
    if (err == EAGAIN || err == EACCES) return Result::kInUse;
    reason_ = std::strerror(err);
    return Result::kNoLocking;
  }
  fd_ = fd;
  return Result::kTaken;
}

bool FileOwnerLock::IsFileAt(const std::string& path) const {
  struct stat held, now;
  return fd_ >= 0 && fstat(fd_, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
         held.st_ino == now.st_ino;
}

void FileOwnerLock::Swap(FileOwnerLock& other) {
  std::swap(fd_, other.fd_);
  reason_.swap(other.reason_);
}

void FileOwnerLock::Release() {
  if (fd_ < 0) return;
  LockByte(fd_, F_OFD_SETLK, F_UNLCK);
  close(fd_);
  fd_ = -1;
}

}  // namespace sys
