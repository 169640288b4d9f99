/*
 * File helpers in which most operations that change files or take locks first call CheckIo, which
 * notes the path and its disk in the calling thread's IoWatch, refuses with ECANCELED once that
 * watch has ended, and otherwise asks the process-wide fault hook for an injected error or a size
 * limit. Read and ReadAt never consult it. File owns one descriptor and keeps the errno and
 * message of its last failure. ReplaceFile uses File to write a temporary beside the target, flush
 * it, rename it over the target and flush the folder, and RemoveReplaceLeftovers deletes the
 * temporaries of processes that no longer run.
 */
#include "platform/sys/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace sys {
namespace {

// Guards g_hook; it is held only to swap or copy the pointer.
std::mutex g_hookLock;
// A shared_ptr, so a hook being called keeps its copy alive even if SetIoFaultHook replaces it
// meanwhile.
std::shared_ptr<const IoFaultHook> g_hook;
// Lets CheckIo skip the mutex with one relaxed load while no hook is installed.
std::atomic<bool> g_hookSet{false};

// E.g. "cannot open", "/a/b" and ENOENT give "cannot open /a/b: No such file or directory".
std::string Reason(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

// Always returns false, so callers can return it directly; a null `error` just drops the message.
bool SetError(std::string* error, const std::string& what, const std::string& path, int err) {
  if (error) *error = Reason(what, path, err);
  return false;
}

// The file a chain of symbolic links ends at (at most 8 hops), so a replacement lands there.
std::string LinkTarget(const std::string& given) {
  std::string path = given;
  struct stat lst;
  // Stops at the first path that is not a link, at a failed lstat (a file not yet created is
  // returned as given), or after 8 hops, returning the path reached.
  for (int hops = 0; hops < 8 && ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode); ++hops) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof(target) - 1);
    // readlink does not terminate the text, so only its length n is used; 0 or an error ends the
    // walk.
    if (n <= 0) break;
    const std::string t(target, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    // A relative target is taken from the link's folder: link "/d/x" pointing at "y" gives "/d/y".
    path = t[0] == '/' || slash == std::string::npos ? t : path.substr(0, slash + 1) + t;
  }
  return path;
}

// E.g. "/a/b" gives "/a", "/b" gives "/", "b" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file of a replacement of `path`: beside it, named after it, the process and a
// counter, so that two writers never share one and their leftovers can be told apart.
std::string ReplaceTempPath(const std::string& path, long pid, unsigned n) {
  // E.g. "/d/f", process 42, counter 3 give "/d/f.tmp42_3".
  return path + ".tmp" + std::to_string(pid) + "_" + std::to_string(n);
}

// Whether `name` is the name ReplaceTempPath gives a temporary file of `base` (a file name
// without its folder); its process id in *pid.
bool IsReplaceTempOf(const std::string& name, const std::string& base, long* pid) {
  const std::string head = base + ".tmp";
  // Something must follow ".tmp", so a name equal to the head is rejected.
  if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return false;
  const std::string rest = name.substr(head.size());
  const size_t sep = rest.find('_');
  // Each part must be 1 to 10 decimal digits: with base "f", "f.tmp42_3" yields 42, while
  // "f.tmp42" and "f.tmp4x_3" are rejected.
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (sep == std::string::npos || !digits(rest.substr(0, sep)) || !digits(rest.substr(sep + 1))) return false;
  *pid = std::stol(rest.substr(0, sep));
  // Process id 0 is rejected.
  return *pid > 0;
}

bool ProcessRuns(long pid) {
  // An id above INT_MAX cannot be a pid_t, so it counts as not running. Signal 0 only checks that
  // the process exists; EPERM means it exists under another user, so it counts as running.
  if (pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

void SetIoFaultHook(IoFaultHook hook) {
  std::lock_guard<std::mutex> g(g_hookLock);
  // An empty hook clears the current one.
  g_hook = hook ? std::make_shared<const IoFaultHook>(std::move(hook)) : nullptr;
  g_hookSet = g_hook != nullptr;
}

namespace {
// Each thread has its own watch, so WatchThreadIo affects only the calling thread.
thread_local std::shared_ptr<IoWatch> t_watch;
}  // namespace

void WatchThreadIo(std::shared_ptr<IoWatch> watch) { t_watch = std::move(watch); }

bool DeviceOf(const std::string& path, uint64_t* device) {
  if (path.empty()) return false;
  struct stat st;
  // When the path does not exist yet, the device of its folder is used, so a file about to be
  // created is counted on the disk it will land on; any other stat failure gives false.
  if (::stat(path.c_str(), &st) != 0 && (errno != ENOENT || ::stat(FolderOf(path).c_str(), &st) != 0)) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  return true;
}

namespace {
// Notes one operation in the thread's watch: its path, then its disk once looked up.
void Note(IoWatch& w, IoOp op, const std::string& path) {
  w.NotePath(path);
  // Send records only its path, with no stat of it.
  if (uint64_t device = 0; op != IoOp::Send && DeviceOf(path, &device)) w.NoteDevice(path, device);
  w.operations.fetch_add(1);
}
}  // namespace

void NoteWatchedStep(const std::string& path) {
  if (IoWatch* w = t_watch.get()) Note(*w, IoOp::Open, path);
}

IoFault CheckIo(IoOp op, const std::string& path) {
  if (IoWatch* w = t_watch.get()) {
    Note(*w, op, path);
    // The operation is noted even when refused, so the watch counts attempts too.
    if (w->ended.load()) return IoFault{ECANCELED};
  }
  if (!g_hookSet.load(std::memory_order_relaxed)) return {};
  std::shared_ptr<const IoFaultHook> hook;
  {
    std::lock_guard<std::mutex> g(g_hookLock);
    // The hook is copied under the lock and called after it is released, so a slow hook blocks
    // nobody, and a hook that calls SetIoFaultHook cannot deadlock on the non-recursive mutex.
    hook = g_hook;
  }
  return hook ? (*hook)(op, path) : IoFault{};
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept { *this = std::move(other); }

// This object's descriptor is closed first; the other's is then set to -1, so exactly one object
// closes the one taken over.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    error_ = other.error_;
    errorText_ = std::move(other.errorText_);
    other.fd_ = -1;
  }
  return *this;
}

// Always false; keeps errno and the message for the accessors.
bool File::Fail(const char* what, int err) {
  error_ = err;
  errorText_ = Reason(what, path_, err);
  return false;
}

bool File::Open(const std::string& path, int flags, mode_t mode) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = path;
  // Only opens that may write are checked, so the hook and the watch can never fail or cancel a
  // read-only open.
  if ((flags & O_ACCMODE) != O_RDONLY) {
    const IoFault f = CheckIo(IoOp::Open, path);
    if (f.error != 0) return Fail("cannot open", f.error);
  }
  // O_CLOEXEC is always added, so the descriptor does not pass to programs this process executes.
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd_ < 0) return Fail("cannot open", errno);
  return true;
}

// Takes ownership of `fd`; the last error is left as it was.
void File::Adopt(int fd, const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  path_ = path;
}

// The caller now owns the descriptor; the destructor will not close it.
int File::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool File::WriteAll(const void* data, size_t size) { return WriteAllAt(data, size, -1); }

bool File::WriteAllAt(const void* data, size_t size, off_t at) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const IoFault f = CheckIo(IoOp::Write, path_);
    if (f.error != 0) return Fail("cannot write", f.error);
    // The hook's limit caps each write call, so a hook can force short writes; the fault check
    // repeats before every piece.
    const size_t piece = size < f.limit ? size : f.limit;
    const ssize_t n = at < 0 ? ::write(fd_, p, piece) : ::pwrite(fd_, p, piece, at);
    // An interrupted call retries the same piece.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot write", errno);
    // A write that takes nothing while bytes remain is reported as ENOSPC instead of looping
    // forever.
    if (n == 0) return Fail("cannot write", ENOSPC);
    p += n;
    size -= static_cast<size_t>(n);
    // A negative `at` writes at the file offset, which write advances; pwrite leaves the offset,
    // so `at` is moved here.
    if (at >= 0) at += n;
  }
  return true;
}

// All bytes are appended or the file is cut back to its size from before, so a failed write leaves
// no partial record.
bool File::AppendWhole(const void* data, size_t size) {
  off_t before = 0;
  if (!Size(&before)) return false;
  if (WriteAll(data, size)) return true;
  const int err = error_;
  const std::string text = errorText_;
  ::ftruncate(fd_, before);  // best effort: the write's failure is what is reported
  error_ = err;
  errorText_ = text;
  return false;
}

bool File::ReadAt(void* data, size_t size, off_t at) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    // No fault check here: reads are never failed by the hook or the watch.
    const ssize_t n = ::pread(fd_, p, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot read", errno);
    if (n == 0) return Fail("cannot read", EIO);  // the file ends before the record does
    p += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

// Copies up to `size` bytes of `src` from `srcAt` to this file's offset and returns the count,
// fewer when `src` ends first, or -1. Pieces are at most 8 MiB (and the hook's limit): 20 MiB goes
// as 8, 8 and 4 by copy_file_range, or in 1 MiB pieces through the buffer.
long File::CopyFrom(File& src, off_t srcAt, size_t size) {
  size_t copied = 0;
  bool inKernel = true;
  std::unique_ptr<char[]> buffer;
  constexpr size_t kBuffer = 1u << 20;
  constexpr size_t kPiece = 8u << 20;
  while (copied < size) {
    const IoFault f = CheckIo(IoOp::Write, path_);
    if (f.error != 0) {
      Fail("cannot write", f.error);
      return -1;
    }
    size_t piece = size - copied < f.limit ? size - copied : f.limit;
    if (piece > kPiece) piece = kPiece;
    // Where this piece starts, for the sync_file_range below; -1 skips that call.
    const off_t written = ::lseek(fd_, 0, SEEK_CUR);
    ssize_t n = -1;
    if (inKernel) {
      off_t from = srcAt + static_cast<off_t>(copied);
      // `from` is a local copy that the kernel advances, so src's own offset is untouched; the
      // null destination offset writes at this file's offset, as the buffered path does.
      n = ::copy_file_range(src.fd_, &from, fd_, nullptr, piece, 0);
      if (n < 0 && errno == EINTR) continue;
      // These errors mean the kernel cannot copy between this pair; the same piece is retried
      // through the buffer, and the kernel path is never tried again.
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        inKernel = false;  // this pair of files cannot: through a buffer from here on
        continue;
      }
      if (n < 0) {
        Fail("cannot write", errno);
        return -1;
      }
    } else {
      if (!buffer) buffer = std::make_unique<char[]>(kBuffer);
      if (piece > kBuffer) piece = kBuffer;
      const ssize_t r = ::pread(src.fd_, buffer.get(), piece, srcAt + static_cast<off_t>(copied));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        Fail("cannot read", errno);
        return -1;
      }
      n = r;
      // WriteAll has recorded its error already, and it checks for faults again on each of its
      // pieces.
      if (r > 0 && !WriteAll(buffer.get(), static_cast<size_t>(r))) return -1;
    }
    // Reaching the end of the source is no error: the shorter count is returned.
    if (n == 0) break;  // the source ends here
    copied += static_cast<size_t>(n);
    // The disk writes of this piece start now, so that a later Sync has less left to wait for.
    if (written >= 0) ::sync_file_range(fd_, written, n, SYNC_FILE_RANGE_WRITE);
  }
  return static_cast<long>(copied);
}

// One read call: it may return fewer bytes than asked, 0 at the end of the file, and -1 on error.
long File::Read(void* data, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail("cannot read", errno);
      return -1;
    }
    return static_cast<long>(n);
  }
}

bool File::Size(off_t* size) {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return Fail("cannot read the size of", errno);
  *size = st.st_size;
  return true;
}

// Grows the file as well as shrinking it.
bool File::Truncate(off_t size) {
  const IoFault f = CheckIo(IoOp::Truncate, path_);
  if (f.error != 0) return Fail("cannot size", f.error);
  if (::ftruncate(fd_, size) != 0) return Fail("cannot size", errno);
  return true;
}

namespace {
// Nanoseconds spent in fsync across the process, files and folders alike, plus whatever
// AddFlushWaitNs adds.
std::atomic<uint64_t> g_flushWaitNs{0};

// fsync, with the time it waited added to the process's flush wait.
int TimedFsync(int fd) {
  const auto t0 = std::chrono::steady_clock::now();
  const int r = ::fsync(fd);
  // errno is saved because the clock and AddFlushWaitNs run before the caller reads it.
  const int err = errno;
  AddFlushWaitNs(static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count()));
  errno = err;
  return r;
}
}  // namespace

uint64_t FlushWaitNs() { return g_flushWaitNs.load(); }
void AddFlushWaitNs(uint64_t ns) { g_flushWaitNs.fetch_add(ns); }

bool File::Sync() {
  const IoFault f = CheckIo(IoOp::Sync, path_);
  if (f.error != 0) return Fail("cannot flush", f.error);
  if (TimedFsync(fd_) != 0) return Fail("cannot flush", errno);
  return true;
}

// kTaken: this descriptor now holds the exclusive flock; kHeld: another holds it; kNoLocking: any
// other failure, including a hook fault, with the error recorded.
File::Lock File::TryLock() {
  const IoFault f = CheckIo(IoOp::Lock, path_);
  int rc = -1, err = f.error;
  if (err == 0) {
    do {
      rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // A hook error of EWOULDBLOCK is reported as kHeld too.
    err = rc == 0 ? 0 : errno;
  }
  if (rc == 0) return Lock::kTaken;
  if (err == EWOULDBLOCK) return Lock::kHeld;
  Fail("cannot lock", err);
  return Lock::kNoLocking;
}

// The descriptor is given up before close, so even a failed close is never repeated by the
// destructor.
bool File::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return Fail("cannot close", errno);
  return true;
}

// The hook is asked with the source path only.
bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
  const IoFault f = CheckIo(IoOp::Rename, from);
  if (f.error != 0) return SetError(error, "cannot rename " + from + " to", to, f.error);
  if (::rename(from.c_str(), to.c_str()) != 0) return SetError(error, "cannot rename " + from + " to", to, errno);
  return true;
}

bool SyncFolder(const std::string& folder, std::string* error) {
  const IoFault f = CheckIo(IoOp::Sync, folder);
  if (f.error != 0) return SetError(error, "cannot flush the folder", folder, f.error);
  // An empty folder name means the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SetError(error, "cannot open the folder", folder, errno);
  const bool ok = TimedFsync(fd) == 0;
  // Saved before close, which may change errno.
  const int err = errno;
  ::close(fd);
  return ok || SetError(error, "cannot flush the folder", folder, err);
}

bool AppendToFile(const std::string& path, const std::string& bytes, std::string* error) {
  File f;
  // The file is opened for appending and created when missing; AppendWhole's all-or-nothing rule
  // holds, and a failed Close counts as failure.
  bool ok = f.Open(path, O_WRONLY | O_CREAT | O_APPEND) && f.AppendWhole(bytes.data(), bytes.size()) && f.Close();
  if (!ok && error) *error = f.ErrorText();
  return ok;
}

bool ReplaceFile(const std::string& given, const std::function<bool(File& out, std::string* error)>& write,
                 std::string* error, mode_t mode, bool keepMode) {
  // Replacing through a link replaces the file it ends at and leaves the link in place.
  const std::string path = LinkTarget(given);
  // A process-wide counter, so concurrent replacements of one file in this process never share a
  // temporary.
  static std::atomic<unsigned> counter{0};
  const std::string temp = ReplaceTempPath(path, ::getpid(), counter++);
  // Keep the permissions of the file being replaced.
  struct stat st;
  // With keepMode and an existing file, its permission bits, setuid and sticky included, override
  // `mode`; for a new file `mode` stands.
  if (keepMode && ::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  File out;
  std::string failure;
  bool ok = out.Open(temp, O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (!ok) failure = out.ErrorText();
  if (ok && !write(out, &failure)) {
    ok = false;
    // A message set by `write` itself wins over the File's own.
    if (failure.empty()) failure = out.ErrorText();
  }
  // Flushed before the rename, so the bytes are on disk before the name points at them.
  if (ok && !(out.Sync() && out.Close())) {
    ok = false;
    failure = out.ErrorText();
  }
  if (ok && !RenameFile(temp, path, &failure)) ok = false;
  if (!ok) {
    // On any failure the temporary is closed and removed; with no message at all, a generic EIO
    // one is reported.
    out.Close();
    ::unlink(temp.c_str());
    if (error) *error = failure.empty() ? Reason("cannot write", temp, EIO) : failure;
    return false;
  }
  // The rename is in place; only flushing the folder makes it survive a power cut, so a flush
  // that fails is a failed replacement (the new file is seen now but may be lost with the power).
  return SyncFolder(FolderOf(path), error);
}

// Returns the names of the removed temporaries; a failed removal is reported once in `error`, the
// first of them, while the rest are still tried.
std::vector<std::string> RemoveReplaceLeftovers(const std::string& given, std::string* error) {
  const std::string path = LinkTarget(given);
  const std::string folder = FolderOf(path);
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> removed;
  std::string failure;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    SetError(error, "cannot open the folder", folder, errno);
    return removed;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
  ::closedir(dir);
  for (const std::string& name : names) {
    long pid = 0;
    // A temporary whose process id belongs to any running process is kept, even an unrelated
    // process that reuses the id.
    if (!IsReplaceTempOf(name, base, &pid) || ProcessRuns(pid)) continue;
    const std::string file = folder + "/" + name;
    // Never a folder, a link or a device that happens to bear the name.
    struct stat st;
    // lstat, so a link bearing the name is judged itself and not followed.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(file.c_str()) == 0) removed.push_back(name);
    else if (failure.empty()) failure = Reason("cannot remove", file, errno);
  }
  std::string syncError;
  // The folder is flushed only when something was removed; its failure is reported only if no
  // removal failed.
  if (!removed.empty() && !SyncFolder(folder, &syncError) && failure.empty()) failure = syncError;
  if (!failure.empty() && error) *error = failure;
  return removed;
}

// Any mapping held is dropped first. The file is created or emptied with mode 0600, then sized, so
// the mapping starts all zeros; `failed` names the step that failed. The mapping outlives the
// descriptor, which closes on return.
bool MappedFile::Create(const std::string& path, size_t size, Step* failed, std::string* error) {
  Unmap();
  File f;
  auto fail = [&](Step step, const std::string& why) {
    if (failed) *failed = step;
    if (error) *error = why;
    return false;
  };
  if (!f.Open(path, O_RDWR | O_CREAT | O_TRUNC, 0600)) return fail(Step::Open, f.ErrorText());
  if (!f.Truncate(static_cast<off_t>(size))) return fail(Step::Size, f.ErrorText());
  const IoFault fault = CheckIo(IoOp::Map, path);
  if (fault.error != 0) return fail(Step::Map, Reason("cannot map", path, fault.error));
  void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, f.fd(), 0);
  if (view == MAP_FAILED) return fail(Step::Map, Reason("cannot map", path, errno));
  if (failed) *failed = Step::None;
  data_ = static_cast<char*>(view);
  size_ = size;
  return true;
}

// Safe to call again; leaves the object empty.
void MappedFile::Unmap() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace sys
