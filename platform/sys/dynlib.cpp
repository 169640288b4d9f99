#include "platform/sys/dynlib.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <dirent.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/path_map.h"
#include "platform/sys/program_dir.h"

namespace sys {
namespace {

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// Files to try, in order. Entries without '/' go to the system search.
std::vector<std::string> Candidates(const std::string& given) {
  std::string name = NormalizeSeparators(given);
  std::vector<std::string> out;
  std::string dirPart, base = name;
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) {
    dirPart = name.substr(0, slash + 1);
    base = name.substr(slash + 1);
  }
  std::vector<std::string> bases;
  if (EndsWithNoCase(base, ".dll")) {
    std::string stem = base.substr(0, base.size() - 4);
    bases = {"lib" + stem + ".so", stem + ".so"};
  } else {
    bases = {base};
  }
  if (!dirPart.empty()) {
    for (const auto& b : bases) out.push_back(MapPath(dirPart + b));
    return out;
  }
  for (const auto& b : bases) out.push_back(ProgramFile(b));
  for (const auto& b : bases) out.push_back(b);
  return out;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether a file of `size` bytes, whose first bytes `fd` holds, is a whole shared object of this
// machine: its headers, every segment the loader maps and the table of sections all lie within
// it. A file cut short (a copy onto it caught before its end) fails; the loader itself would map
// past its end and fault. `loadedEnd` is where the last of what the loader reads ends.
bool WholeLibrary(int fd, off_t size, off_t& loadedEnd, std::string& why) {
  ElfW(Ehdr) header;
  if (size < static_cast<off_t>(sizeof header) || pread(fd, &header, sizeof header, 0) != sizeof header ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    why = "not a shared library";
    return false;
  }
  const auto within = [size](uint64_t offset, uint64_t length) {
    return offset <= static_cast<uint64_t>(size) && length <= static_cast<uint64_t>(size) - offset;
  };
  const uint64_t headersEnd = header.e_phoff + uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || !within(header.e_phoff, headersEnd - header.e_phoff)) {
    why = "its program headers are cut short";
    return false;
  }
  if (header.e_shnum != 0 && !within(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize)) {
    why = "its section table is cut short";
    return false;
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  const size_t bytes = segments.size() * sizeof(ElfW(Phdr));
  if (pread(fd, segments.data(), bytes, static_cast<off_t>(header.e_phoff)) != static_cast<ssize_t>(bytes)) {
    why = "its program headers cannot be read";
    return false;
  }
  uint64_t end = std::max<uint64_t>(headersEnd, sizeof header);
  for (const ElfW(Phdr)& s : segments) {
    if (s.p_type != PT_LOAD && s.p_type != PT_DYNAMIC) continue;
    if (!within(s.p_offset, s.p_filesz)) {
      why = "a segment is cut short";
      return false;
    }
    end = std::max<uint64_t>(end, s.p_offset + s.p_filesz);
  }
  loadedEnd = static_cast<off_t>(end);
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) &&
         SameTime(a.st_ctim, b.st_ctim);
}

// Copies the library open as `source` (`before` its state when opened, checked to be a whole
// library ending where `loadedEnd` says) into `copy`: `length` bytes of it, at least what the
// loader reads. False with the reason in `why` when it cannot be read, or when it changed while it
// was read (its size, its inode or its times differ after the copy: a writer was at it). The copy
// is looked at again: what it holds is what will run.
bool CopyLibrary(int source, const struct stat& before, off_t loadedEnd, off_t length, int copy, std::string& why) {
  off_t copied = 0;
  bool readError = false;
  while (copied < length) {
    const ssize_t n = sendfile(copy, source, nullptr, static_cast<size_t>(length - copied));
    if (n > 0) {
      copied += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    readError = n < 0;
    break;
  }
  const int readErrno = errno;
  struct stat after {};
  const bool changed = fstat(source, &after) != 0 || !SameFile(after, before) || copied != length;
  off_t copyEnd = 0;
  if (readError) {
    why = std::string("cannot read it: ") + std::strerror(readErrno);
  } else if (changed || (WholeLibrary(copy, before.st_size, copyEnd, why) && copyEnd != loadedEnd)) {
    why = "it was being written while it was read";
  } else {
    return copyEnd == loadedEnd;
  }
  return false;
}

std::mutex g_keptLock;
std::chrono::milliseconds g_settle{30000};  // under g_keptLock

// Under g_keptLock: whether the last change of the file whose state is `st` lies the settle time or
// more from the program's clock, before or after it. A file changed less than that ago may still
// be being written: a copy onto it in place that pauses, or a slow steady writer, leaves a file
// whose first bytes are new and its last ones old, and every look at it between two writes finds
// it unchanged. A change time ahead of the clock (the date moved back, or a file from a machine
// whose clock ran ahead) is as far from any later change, which the clock stamps, as one behind it.
bool Settled(const struct stat& st) {
  const std::chrono::nanoseconds apart =
      std::chrono::milliseconds(Clock::UnixMs()) -
      (std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec));
  return (apart < std::chrono::nanoseconds(0) ? -apart : apart) >= g_settle;
}

// Under g_keptLock: opens `path` as a library to be copied: its descriptor, its state and where
// what the loader reads ends; -1 with the reason when it is no whole library, or when it changed
// within the settle time (it may still be being written).
int OpenLibrary(const std::string& path, struct stat& before, off_t& loadedEnd, std::string& why) {
  const int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (fstat(source, &before) != 0 || !S_ISREG(before.st_mode)) {
    why = "not a regular file";
  } else if (!Settled(before)) {
    why = "it changed less than " + std::to_string(g_settle.count() / 1000) +
          " s ago and may still be being written";
  } else if (WholeLibrary(source, before.st_size, loadedEnd, why)) {
    return source;
  }
  close(source);
  return -1;
}

// Under g_keptLock: what the loader reads of `path` (its headers and the segments it maps; not the
// sections it leaves alone, the debugging information among them) copied into an anonymous memory
// file, sealed against any change; -1 with the reason in `why` when it cannot be, when the file is
// not a whole library, or when it changed within the settle time or while it was read.
int MemoryCopy(const std::string& path, std::string& why) {
  struct stat before {};
  off_t loadedEnd = 0;
  const int source = OpenLibrary(path, before, loadedEnd, why);
  if (source < 0) return -1;
  const std::string name = path.substr(path.rfind('/') + 1);
  unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
#ifdef MFD_EXEC
  // Where memory files are made unexecutable unless asked, the copy must be mapped to run.
  int copy = memfd_create(name.c_str(), flags | MFD_EXEC);
  if (copy < 0 && errno == EINVAL) copy = memfd_create(name.c_str(), flags);
#else
  int copy = memfd_create(name.c_str(), flags);
#endif
  if (copy < 0) {
    why = std::string("no memory file for its copy: ") + std::strerror(errno);
    close(source);
    return -1;
  }
  const bool copied = CopyLibrary(source, before, loadedEnd, loadedEnd, copy, why);
  close(source);
  if (copied) {
    fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return copy;
  }
  close(copy);
  return -1;
}

// Private copies kept as files of their own, whole (with their symbols, so that a profiler or a
// crash report names what runs in them), in a folder of this process in memory (/dev/shm, else
// the temporary folder, the first whose file system lets its files run): one per library file,
// made when the file is first loaded and anew when a look at the file finds it changed, so that a
// load does not read the file again. Only a settled file is copied (see Settled), so a later
// change always moves its times. What makes a kept copy false: the file written over in place,
// which moves its change time (and its size or modification time), or replaced (another inode);
// not the clock. While the file's last change is within the settle time, its kept copy is what a
// load takes: the copy last made, a whole library, of the file as it stood (settled) then; a state
// the file settled in later with no load meanwhile was never copied, so the copy may be older than
// the file's last settled state. The folder and what is in it are this process's user's alone; a
// copy whose own file is not as it was written is made anew.
struct KeptCopy {
  struct stat source {};  // the library file when it was copied
  std::string path;       // the copy
  struct stat copy {};    // the copy as written
};

std::map<std::string, KeptCopy> g_kept;
bool g_keptCopiesLoad = true;  // false once a kept copy would not load where a copy in memory did
uint64_t g_nextCopy = 0;

// The name every folder of copies begins with. Only folders of this kind are looked at as left
// ones: their owners hold them locked while they run. An earlier release named its folders
// "quorvex-libs-" and held no lock on them; a program of that release may run beside this one,
// so its folders are not taken for left, whatever they hold.
constexpr char kFolderPrefix[] = "quorvex-kept-libs-";

void RemoveCopy(const std::string& file) {
  unlink(file.c_str());
  rmdir(file.substr(0, file.rfind('/')).c_str());
}

// Removes the folder of copies `folder` and what is in it (one folder a copy, the copy in it).
void RemoveFolder(const std::string& folder) {
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string sub = e->d_name;
      if (sub == "." || sub == "..") continue;
      if (DIR* inner = opendir((folder + "/" + sub).c_str())) {
        while (dirent* f = readdir(inner)) {
          if (std::strcmp(f->d_name, ".") != 0 && std::strcmp(f->d_name, "..") != 0)
            unlink((folder + "/" + sub + "/" + f->d_name).c_str());
        }
        closedir(inner);
      }
      rmdir((folder + "/" + sub).c_str());
    }
    closedir(d);
  }
  rmdir(folder.c_str());
}

// Whether `path` still names the folder open as `folder` (the same device and inode).
bool StillNamed(const std::string& path, const File& folder) {
  struct stat named {}, held {};
  return stat(path.c_str(), &named) == 0 && fstat(folder.fd(), &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

// The folder of this process's copies, removed when the process ends (by the process that made
// it, not by a child forked from it); "" when none can be made, or none of the folders lets its
// files run. Its owner holds it locked (an exclusive flock of the folder, open for its whole life):
// a process that ends in any way, killed or by a power cut, lets go of the lock with it, and
// nothing else tells a left folder. Not the id in its name (kept there for people to read): a
// program in another pid namespace sharing the memory folder has ids of its own, and one of this
// namespace names no process there, or another one. A forked child keeps its parent's open of the
// folder (the parent's folder stays locked while either runs); a program it starts does not.
class CopyFolder {
 public:
  ~CopyFolder() {
    // Removed while it is still locked; the lock goes with the member's close after.
    if (!path_.empty() && getpid() == owner_) RemoveFolder(path_);
  }
  const std::string& Path() {
    if (tried_ && owner_ == getpid()) return path_;
    // A child forked from the process that made the folder makes one of its own.
    tried_ = true;
    path_.clear();
    owner_ = getpid();
    // A file system mounted so that its files may not run (noexec, a common hardening of
    // /dev/shm) would take the copies and refuse to load them: the next folder is taken.
    const char* tmp = std::getenv("TMPDIR");
    for (const std::string& base :
         {std::string("/dev/shm"), std::string(tmp != nullptr ? tmp : ""), std::string("/tmp")}) {
      struct stat st {};
      struct statvfs fs {};
      if (base.empty() || stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
          access(base.c_str(), W_OK | X_OK) != 0 || statvfs(base.c_str(), &fs) != 0 || (fs.f_flag & ST_NOEXEC) != 0)
        continue;
      RemoveLeftFolders(base);
      MakeFolder(base);
      break;
    }
    return path_;
  }

 private:
  // Makes the folder under `base` and locks it. Between the two another process's look may find it
  // unlocked, take its lock first and remove it: the folder locked must still be the one the path
  // names, else another is made (a few times at most: each such look removes one).
  void MakeFolder(const std::string& base) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      std::string name = base + "/" + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
      if (mkdtemp(name.data()) == nullptr) return;
      File folder;
      if (!folder.Open(name, O_RDONLY | O_DIRECTORY)) {
        if (folder.LastError() == ENOENT) continue;  // removed by that look already
        rmdir(name.c_str());
        return;
      }
      // Where the file system offers no locks, no look can take the folder for left either.
      if (folder.TryLock() != File::Lock::kHeld && StillNamed(name, folder)) {
        path_ = name;
        lock_ = std::move(folder);
        return;
      }
    }
  }

  // Folders of this user's processes that ended without removing theirs (killed, or the power
  // cut): those whose lock this process takes. One whose owner runs is held by it (kHeld, this
  // process's own too: a lock is an open's, and this open is another); where the file system
  // offers no locks (kNoLocking) nothing is known, and the folder stays.
  static void RemoveLeftFolders(const std::string& base) {
    DIR* d = opendir(base.c_str());
    if (d == nullptr) return;
    const size_t prefix = std::strlen(kFolderPrefix);
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.compare(0, prefix, kFolderPrefix) != 0) continue;
      struct stat st {};
      const std::string folder = base + "/" + name;
      if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
      File left;
      // Not followed if a link was put in its place meanwhile; removed only while it is the folder
      // locked (not one made by the same name after another look removed it).
      if (left.Open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW) && left.TryLock() == File::Lock::kTaken &&
          StillNamed(folder, left))
        RemoveFolder(folder);
    }
    closedir(d);
  }

  std::string path_;
  File lock_;  // the folder, open and locked while it is this process's
  pid_t owner_ = 0;
  bool tried_ = false;
};

CopyFolder g_folder;

// Whether the copy `kept` is as it was written.
bool CopyIntact(const KeptCopy& kept) {
  struct stat copyNow {};
  return stat(kept.path.c_str(), &copyNow) == 0 && SameFile(copyNow, kept.copy);
}

// Under g_keptLock: whether `kept` still stands for the library file whose state is `now`: the
// file is as it was when copied (device, inode, size, modification and change times), and the
// copy is as it was written.
bool KeptCopyHolds(const KeptCopy& kept, const struct stat& now) {
  return SameFile(now, kept.source) && CopyIntact(kept);
}

enum class CopyOutcome { Made, Refused, NoRoom };

// Under g_keptLock: the kept copy of `path`, made anew when there is none or the file changed and
// has settled; while a change is within the settle time, the copy last made (of the file as it had
// settled then, which is older than its last settled state where no load came while that stood).
// Refused (with the reason) when the file cannot be opened, is no whole library, or changed within
// the settle time with no copy of it kept; NoRoom when no copy could be kept as a file here (the
// caller then takes a copy in memory).
CopyOutcome KeptCopyOf(const std::string& path, std::string& copyPath, std::string& why) {
  struct stat now {};
  if (stat(path.c_str(), &now) != 0) {
    why = std::strerror(errno);
    return CopyOutcome::Refused;
  }
  auto kept = g_kept.find(path);
  if (kept != g_kept.end()) {
    if (CopyIntact(kept->second) && (SameFile(now, kept->second.source) || !Settled(now))) {
      copyPath = kept->second.path;
      return CopyOutcome::Made;
    }
    RemoveCopy(kept->second.path);
    g_kept.erase(kept);
  }
  const std::string& folder = g_folder.Path();
  if (folder.empty()) return CopyOutcome::NoRoom;
  struct stat before {};
  off_t loadedEnd = 0;
  const int source = OpenLibrary(path, before, loadedEnd, why);
  if (source < 0) return CopyOutcome::Refused;
  const std::string sub = folder + "/" + std::to_string(++g_nextCopy);
  const std::string file = sub + "/" + path.substr(path.rfind('/') + 1);
  int copy = -1;
  if (mkdir(sub.c_str(), 0700) == 0) copy = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (copy < 0) {
    close(source);
    rmdir(sub.c_str());
    return CopyOutcome::NoRoom;
  }
  // The whole file, so that its symbols are there for whoever names what runs in it.
  const bool copied = CopyLibrary(source, before, loadedEnd, before.st_size, copy, why);
  close(source);
  KeptCopy made;
  made.source = before;
  made.path = file;
  const bool written = copied && fchmod(copy, 0500) == 0 && fstat(copy, &made.copy) == 0;
  close(copy);
  if (!written) {
    // Out of room, or the file changed while it was read: the copy in memory reads it again and
    // says which.
    RemoveCopy(file);
    return CopyOutcome::NoRoom;
  }
  copyPath = file;
  g_kept[path] = made;
  return CopyOutcome::Made;
}

}  // namespace

void SetPrivateCopySettleTime(std::chrono::milliseconds settle) {
  std::lock_guard<std::mutex> lock(g_keptLock);
  g_settle = settle;
}

DynamicLibrary::~DynamicLibrary() { Unload(); }

bool DynamicLibrary::Load(const std::string& nameOrPath) { return LoadFrom(nameOrPath, false); }

bool DynamicLibrary::LoadPrivateCopy(const std::string& nameOrPath) { return LoadFrom(nameOrPath, true); }

bool DynamicLibrary::LoadFrom(const std::string& nameOrPath, bool privateCopy) {
  Unload();
  error_.clear();
  path_.clear();
  if (nameOrPath.empty()) {
    error_ = "no library name";
    return false;
  }
  std::string firstError;
  for (const std::string& c : Candidates(nameOrPath)) {
    const bool searched = c.find('/') == std::string::npos;
    // Taken before the load: a file replaced meanwhile then differs from what is recorded, and
    // is loaded again at the next look rather than taken for the one held.
    FileIdentity identity;
    if (!searched && !Identify(c, identity)) continue;
    int copy = -1;
    std::string file = c;
    // Held to the load: a copy made anew meanwhile on another thread removes the one named here.
    std::unique_lock<std::mutex> keptLock;
    if (privateCopy && !searched) {
      keptLock = std::unique_lock<std::mutex>(g_keptLock);
      std::string why;
      const CopyOutcome outcome = g_keptCopiesLoad ? KeptCopyOf(c, file, why) : CopyOutcome::NoRoom;
      if (outcome == CopyOutcome::Refused) {
        error_ = "cannot load " + c + ": " + why;
        return false;
      }
      if (outcome == CopyOutcome::NoRoom) {
        copy = MemoryCopy(c, why);
        if (copy < 0) {
          error_ = "cannot load " + c + ": " + why;
          return false;
        }
        // A copy in memory is loaded through its descriptor's name, which the loader opens as a file.
        file = "/proc/self/fd/" + std::to_string(copy);
      }
    }
    dlerror();
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr && copy < 0 && file != c) {
      // A kept copy that does not load where the same bytes in memory do (a folder whose files may
      // not run): copies are taken in memory from now on.
      std::string why;
      copy = MemoryCopy(c, why);
      if (copy >= 0) {
        const std::string memory = "/proc/self/fd/" + std::to_string(copy);
        dlerror();
        h = dlopen(memory.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h != nullptr) g_keptCopiesLoad = false;
      }
    }
    if (h) {
      handle_ = h;
      copyFd_ = copy;
      keptCopy_ = copy < 0 && file != c ? file : std::string();
      path_ = c;
      loadedFile_ = identity;
      identified_ = !searched;
      return true;
    }
    const char* e = dlerror();
    // The message about a file that exists says most (a missing symbol, a wrong machine).
    if (firstError.empty() || !searched) firstError = e ? e : ("cannot load " + c);
    if (copy >= 0) {
      firstError = "cannot load " + c + ": " + firstError;
      close(copy);
    }
    if (!searched) break;
  }
  error_ = firstError.empty() ? "cannot find " + nameOrPath : firstError;
  return false;
}

bool DynamicLibrary::Identify(const std::string& path, FileIdentity& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.size = st.st_size;
  out.modified = st.st_mtim;
  return true;
}

bool DynamicLibrary::StillOnDisk(const std::string& nameOrPath) const {
  if (!handle_ || !identified_ || nameOrPath.empty()) return false;
  // The file Load would take now: the first candidate that is a file (Load stops at it).
  for (const std::string& c : Candidates(nameOrPath)) {
    if (c.find('/') == std::string::npos) return false;  // left to the system's search
    FileIdentity now;
    if (!Identify(c, now)) continue;
    return c == path_ && now.device == loadedFile_.device && now.inode == loadedFile_.inode &&
           now.size == loadedFile_.size && now.modified.tv_sec == loadedFile_.modified.tv_sec &&
           now.modified.tv_nsec == loadedFile_.modified.tv_nsec;
  }
  return false;
}

bool DynamicLibrary::KeptCopyStillCurrent(const std::string& nameOrPath) const {
  if (!handle_ || keptCopy_.empty() || nameOrPath.empty()) return false;
  // The file a load would take now: the first candidate that is a file (a load stops at it).
  for (const std::string& c : Candidates(nameOrPath)) {
    if (c.find('/') == std::string::npos) return false;
    struct stat now {};
    if (stat(c.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) continue;
    if (c != path_) return false;
    std::lock_guard<std::mutex> lock(g_keptLock);
    const auto kept = g_kept.find(c);
    return kept != g_kept.end() && kept->second.path == keptCopy_ && KeptCopyHolds(kept->second, now);
  }
  return false;
}

void* DynamicLibrary::Symbol(const std::string& name) {
  if (!handle_) {
    error_ = "no library loaded";
    return nullptr;
  }
  dlerror();
  void* p = dlsym(handle_, name.c_str());
  if (!p) {
    const char* e = dlerror();
    error_ = e ? e : "symbol " + name + " is null";
  }
  return p;
}

bool DynamicLibrary::Unload() {
  if (!handle_) return true;
  void* h = handle_;
  handle_ = nullptr;
  path_.clear();
  keptCopy_.clear();
  identified_ = false;
  dlerror();
  const bool unloaded = dlclose(h) == 0;
  if (!unloaded) {
    const char* e = dlerror();
    error_ = e ? e : "cannot unload";
  }
  // Closed only now: the loader knows what it holds by name, and another copy opened while this
  // one was loaded would have been given the same name under /proc/self/fd and taken for it.
  if (copyFd_ >= 0) close(copyFd_);
  copyFd_ = -1;
  return unloaded;
}

}  // namespace sys
