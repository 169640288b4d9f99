#include "platform/sys/dynlib.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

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

// What the loader reads of `path` (its headers and the segments it maps; not the sections it
// leaves alone, the debugging information among them) copied into an anonymous memory file,
// sealed against any change; -1 with the reason in `why` when it cannot be, when the file is not
// a whole library, or when it changed while it was read (its size, its inode or its times differ
// after the copy: a writer was at it).
int PrivateCopy(const std::string& path, std::string& why) {
  const int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat before {};
  off_t loadedEnd = 0;
  if (fstat(source, &before) != 0 || !S_ISREG(before.st_mode)) {
    why = "not a regular file";
    close(source);
    return -1;
  }
  if (!WholeLibrary(source, before.st_size, loadedEnd, why)) {
    close(source);
    return -1;
  }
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
  off_t copied = 0;
  bool readError = false;
  while (copied < loadedEnd) {
    const ssize_t n = sendfile(copy, source, nullptr, static_cast<size_t>(loadedEnd - copied));
    if (n > 0) {
      copied += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    readError = n < 0;
    break;
  }
  struct stat after {};
  const bool changed = fstat(source, &after) != 0 || after.st_size != before.st_size || after.st_ino != before.st_ino ||
                       !SameTime(after.st_mtim, before.st_mtim) || !SameTime(after.st_ctim, before.st_ctim) ||
                       copied != loadedEnd;
  close(source);
  // The copy is looked at again: what it holds is what will run.
  off_t copyEnd = 0;
  if (readError) {
    why = std::string("cannot read it: ") + std::strerror(errno);
  } else if (changed || (WholeLibrary(copy, before.st_size, copyEnd, why) && copyEnd != loadedEnd)) {
    why = "it was being written while it was read";
  } else if (copyEnd == loadedEnd) {
    fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return copy;
  }
  close(copy);
  return -1;
}

}  // namespace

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
    if (privateCopy && !searched) {
      std::string why;
      copy = PrivateCopy(c, why);
      if (copy < 0) {
        error_ = "cannot load " + c + ": " + why;
        return false;
      }
    }
    // A copy is loaded through its descriptor's name, which the loader opens as a file.
    const std::string file = copy < 0 ? c : "/proc/self/fd/" + std::to_string(copy);
    dlerror();
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h) {
      handle_ = h;
      copyFd_ = copy;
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
