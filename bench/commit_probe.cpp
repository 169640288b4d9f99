// Loaded into a bench_count process (LD_PRELOAD) to time, from the outside and the same way for
// any build of the program, when a count's row reaches the disk: the clock starts when the
// benchmark writes a count's last byte (a write of one byte on a pseudo-terminal's master side)
// and stops when the first flush of the store's log ("-wal") after the flushes of the raw files
// (TD.dat, TDI.dat) has returned: the commit of the count's Person row, which follows its raw
// record in every build. Each count's time (ms) goes as a line into the file named by
// QUORVEX_COMMIT_PROBE_OUT.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using SyncFn = int (*)(int);

WriteFn RealWrite() {
  static WriteFn f = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  return f;
}
SyncFn RealFsync() {
  static SyncFn f = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, "fsync"));
  return f;
}
SyncFn RealFdatasync() {
  static SyncFn f = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, "fdatasync"));
  return f;
}

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string PathOf(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool EndsWith(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

struct Probe {
  std::mutex mu;
  bool armed = false, rawFlushed = false;
  double lastByteMs = 0;
};
Probe& State() {
  static Probe* p = new Probe;
  return *p;
}

void Record(double ms) {
  const char* out = std::getenv("QUORVEX_COMMIT_PROBE_OUT");
  if (out == nullptr) return;
  const int fd = ::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%.4f\n", ms);
  RealWrite()(fd, line, static_cast<size_t>(n));
  ::close(fd);
}

void AfterFlush(int fd) {
  Probe& p = State();
  {
    std::lock_guard<std::mutex> g(p.mu);
    if (!p.armed) return;
  }
  const std::string path = PathOf(fd);
  const double now = NowMs();
  std::lock_guard<std::mutex> g(p.mu);
  if (!p.armed) return;
  if (EndsWith(path, "/TD.dat") || EndsWith(path, "/TDI.dat")) {
    p.rawFlushed = true;
  } else if (p.rawFlushed && EndsWith(path, "-wal")) {
    p.armed = false;
    Record(now - p.lastByteMs);
  }
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  if (n == 1 && PathOf(fd) == "/dev/ptmx") {
    Probe& p = State();
    std::lock_guard<std::mutex> g(p.mu);
    p.armed = true;
    p.rawFlushed = false;
    p.lastByteMs = NowMs();
  }
  return RealWrite()(fd, buf, n);
}

int fsync(int fd) {
  const int r = RealFsync()(fd);
  AfterFlush(fd);
  return r;
}

int fdatasync(int fd) {
  const int r = RealFdatasync()(fd);
  AfterFlush(fd);
  return r;
}

}  // extern "C"
