// Loaded into a start-up child of bench_startup (LD_PRELOAD) to time, from the outside and the
// same way for any build of the program, how long the screen's thread holds the operator's input:
// the time from the last moment it had taken every event the display had sent (the event queue
// read empty, or a wait for input returned) to its next look at the queue. A touch that comes in
// such a gap waits until its end. Only the process's first thread (the screen's) is watched, and
// only once it has looked at the queue for the first time (before that there is no window).
// Every gap of 50 ms or more goes as a line "<end, monotonic ms> <gap ms>" into the file named by
// QUORVEX_HOLD_PROBE_OUT, which the probe makes as it is loaded.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kReportMs = 50.0;

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool OnScreenThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// When the screen's thread last had every event taken; 0 before its first look.
double g_lastIdleMs = 0;

void Record(double endMs, double gapMs) {
  const char* out = std::getenv("QUORVEX_HOLD_PROBE_OUT");
  if (out == nullptr) return;
  const int fd = ::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%.3f %.3f\n", endMs, gapMs);
  [[maybe_unused]] const ssize_t w = ::write(fd, line, static_cast<size_t>(n));
  ::close(fd);
}

// A look at the queue: the gap since the thread was last idle ends here.
void Looked() {
  if (g_lastIdleMs <= 0) return;
  const double now = NowMs();
  if (now - g_lastIdleMs >= kReportMs) Record(now, now - g_lastIdleMs);
}

// A socket connected to the X server (its peer's name holds the X11 socket folder's name).
bool IsDisplaySocket(int fd) {
  sockaddr_un peer{};
  socklen_t len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sun_family != AF_UNIX) return false;
  const size_t n = len > offsetof(sockaddr_un, sun_path) ? len - offsetof(sockaddr_un, sun_path) : 0;
  return memmem(peer.sun_path, n, "X11-unix", 8) != nullptr;
}

// The file is made as the probe is loaded: a child without it had no probe.
[[gnu::constructor]] void MakeFile() {
  const char* out = std::getenv("QUORVEX_HOLD_PROBE_OUT");
  if (out == nullptr) return;
  const int fd = ::open(out, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

template <typename Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int SDL_PollEvent(void* event) {
  static auto real = Real<int (*)(void*)>("SDL_PollEvent");
  if (!OnScreenThread()) return real(event);
  Looked();
  const int r = real(event);
  if (r == 0) g_lastIdleMs = NowMs();
  return r;
}

int SDL_WaitEvent(void* event) {
  static auto real = Real<int (*)(void*)>("SDL_WaitEvent");
  if (!OnScreenThread()) return real(event);
  Looked();
  const int r = real(event);
  g_lastIdleMs = NowMs();
  return r;
}

int SDL_WaitEventTimeout(void* event, int timeout) {
  static auto real = Real<int (*)(void*, int)>("SDL_WaitEventTimeout");
  if (!OnScreenThread()) return real(event, timeout);
  Looked();
  const int r = real(event, timeout);
  g_lastIdleMs = NowMs();
  return r;
}

// A wait of the screen's thread that the display's input ends is a wait for input, not a hold.
int poll(pollfd* fds, nfds_t n, int timeout) {
  static auto real = Real<int (*)(pollfd*, nfds_t, int)>("poll");
  const int r = real(fds, n, timeout);
  if (g_lastIdleMs > 0 && OnScreenThread())
    for (nfds_t i = 0; i < n; ++i)
      if (IsDisplaySocket(fds[i].fd)) {
        g_lastIdleMs = NowMs();
        break;
      }
  return r;
}

}  // extern "C"
