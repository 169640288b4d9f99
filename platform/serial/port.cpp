/*
 * Wraps a termios serial device for use from several threads at once. Open or Adopt publish a
 * non-blocking descriptor and a reusable eventfd under mutex_. Every operation brackets its work
 * with Enter and Leave, so Close can set closing_, post to the eventfd and wait on idle_ until
 * active_ is zero before it closes the descriptor. Read and Write try the descriptor first and, on
 * EAGAIN, poll it together with the eventfd through WaitFor, so RequestStop or Close ends a wait.
 * Configure writes settings and reads them back to compare, with pseudo-terminal slaves held to 8
 * bits and no parity.
 */
#include "platform/serial/port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/serial/line_settings.h"
#include "platform/sys/io_deadline.h"

namespace serial {

namespace {

// Builds "what: <system text>" for err; callers copy errno first because closing a descriptor or
// building strings may change it.
std::string SysText(const std::string& what, int err) {
  return what + ": " + std::strerror(err);
}

// Sorts open() errors: ENOENT, ENXIO and ENODEV become NotFound, EBUSY Busy, EACCES and EPERM
// Permission, and anything else Io with the system text.
Status OpenError(const std::string& path, int err) {
  switch (err) {
    case ENOENT: case ENXIO: case ENODEV:
      return {Error::NotFound, "serial device " + path + " does not exist"};
    case EBUSY:
      return {Error::Busy, "serial device " + path + " is in use by another program"};
    case EACCES: case EPERM:
      return {Error::Permission, "no permission to open serial device " + path};
    default:
      return {Error::Io, SysText("cannot open serial device " + path, err)};
  }
}

// Unix98 pseudo-terminal slaves use majors 136 to 143.
bool IsPtySlave(int fd) {
  // A failed fstat or a file that is not a character device counts as no pseudo-terminal, so
  // Configure then compares every field.
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

// Errors from modem-line ioctls that mean the device has no such lines; Open ignores them when
// raising RTS, and SetRts reports them as BadSetting.
bool NoModemLines(int err) { return err == EINVAL || err == ENOTTY || err == ENOTSUP || err == EIO; }

}  // namespace

Port::Port() {}

Port::~Port() {
  Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Counts a call in under mutex_; refusing once closing_ is set keeps new calls from starting while
// Close waits. Every true return must be matched by exactly one Leave.
bool Port::Enter() {
  std::lock_guard<std::mutex> g(mutex_);
  if (fd_ < 0 || closing_) return false;
  ++active_;
  return true;
}

// Only the last call to leave notifies, because Close waits for active_ to reach zero.
void Port::Leave() {
  std::lock_guard<std::mutex> g(mutex_);
  if (--active_ == 0) idle_.notify_all();
}

// Makes the eventfd readable, which WaitFor reports as stopped; does nothing before the first Open
// or Adopt has created it.
void Port::Wake() {
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  // The counter cannot overflow in practice; a failed write only means it is readable already.
  ssize_t r = ::write(wakeFd_, &one, sizeof one);
  (void)r;
}

// The eventfd is non-blocking, so this reads until EAGAIN, resetting the counter so later polls
// block again.
void Port::DrainWake() {
  if (wakeFd_ < 0) return;
  uint64_t v;
  while (::read(wakeFd_, &v, sizeof v) > 0) {
  }
}

void Port::RequestStop() {
  // The flag is set before the wake-up so a loop that checks stop_ before polling sees it even if
  // it missed the eventfd.
  stop_.store(true);
  Wake();
}

void Port::ClearStop() {
  std::lock_guard<std::mutex> g(mutex_);
  stop_.store(false);
  // While Close is waiting for calls to leave it does not hold mutex_, so this check keeps
  // ClearStop from draining the wake-up those calls need to notice the close.
  if (!closing_) DrainWake();
}

Status Port::Open(const std::string& name, const Settings& settings) {
  // Closing first releases any flock held by this object, so reopening the same device does not
  // fail with Busy against itself.
  Close();
  std::string path, why;
  if (!DevicePathFor(name, &path, &why)) return {Error::BadSetting, why};
  Status v = ValidateSettings(settings);
  if (!v) return v;

  // O_NONBLOCK makes reads and writes return EAGAIN instead of blocking, which lets Read and Write
  // wait in poll alongside the eventfd; O_NOCTTY keeps the device from becoming the controlling
  // terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenError(path, errno);
  // flock guards against a second open by any process, privileged or not; TIOCEXCL keeps
  // unprivileged programs that do not use flock away as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Nothing owns fd yet, so each early failure closes it itself.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return {Error::Busy, "serial device " + path + " is already open"};
    return {Error::Io, SysText("cannot lock serial device " + path, err)};
  }
  termios t{};
  // tcgetattr also serves as the terminal check: ENOTTY becomes NotSerial.
  if (::tcgetattr(fd, &t) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == ENOTTY) return {Error::NotSerial, path + " is not a serial device"};
    return {Error::Io, SysText("cannot read the settings of " + path, err)};
  }
  ::ioctl(fd, TIOCEXCL);

  {
    std::lock_guard<std::mutex> g(mutex_);
    // The eventfd is created once and kept across sessions; only the destructor closes it.
    // Clearing stop_ and draining keep a stop from an earlier session from ending the first call.
    if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    fd_ = fd;
    path_ = path;
    locked_ = true;
    pty_ = IsPtySlave(fd);
    stop_.store(false);
    DrainWake();
  }
  // Configure goes through Enter, so it can only run after fd_ is published; on failure Close
  // releases both the lock and the descriptor.
  Status c = Configure(settings);
  if (!c) {
    Close();
    return c;
  }
  if (settings.rts) {
    const int bits = TIOCM_RTS;
    // A device without modem lines still opens with rts requested; dropping RTS ignores every
    // error.
    if (::ioctl(fd, TIOCMBIS, &bits) != 0 && !NoModemLines(errno)) {
      const int err = errno;
      Close();
      return {Error::Io, SysText("cannot raise RTS on " + path, err)};
    }
  } else {
    const int bits = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &bits);
  }
  // Only input is purged, and a purge failure does not fail the Open.
  Purge(PurgeWhat::Input);
  return {};
}

// No flock or TIOCEXCL is taken, so locked_ stays false and Close does not try to undo them. After
// a tcgetattr failure the descriptor is neither stored nor closed. Failures of tcsetattr and fcntl
// are ignored.
Status Port::Adopt(int fd, const std::string& name) {
  Close();
  if (fd < 0) return {Error::NotOpen, "no descriptor to adopt"};
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return {Error::NotSerial, name + " is not a terminal"};
  cfmakeraw(&t);
  // With VMIN 1 and VTIME 0 a blocking read would wait for one byte; O_NONBLOCK set below makes an
  // empty read return EAGAIN, which Read handles.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::lock_guard<std::mutex> g(mutex_);
  if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  fd_ = fd;
  path_ = name;
  locked_ = false;
  pty_ = false;
  stop_.store(false);
  DrainWake();
  return {};
}

Status Port::Configure(const Settings& settings) {
  Status v = ValidateSettings(settings);
  if (!v) return v;
  // Settings are validated before Enter, so bad values fail even on a closed port. Holding Enter
  // keeps fd_ valid without holding mutex_ across the ioctls.
  if (!Enter()) return {Error::NotOpen, "the serial port is not open"};
  termios t{};
  Status result;
  if (::tcgetattr(fd_, &t) != 0) {
    result = {Error::Io, SysText("cannot read the settings of " + path_, errno)};
  } else {
    // The pseudo-terminal driver always runs 8 bits without parity, and asking it again for
    // parity is refused once it has forced that; so a pseudo-terminal gets only what it can do.
    Settings wanted = settings;
    if (pty_) {
      wanted.dataBits = 8;
      wanted.parity = Parity::None;
    }
    MakeRawTermios(wanted, &t);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
      result = {Error::BadSetting, SysText("the settings were refused by " + path_, errno)};
    } else {
      // tcsetattr succeeds when any part was applied, so compare what the device now holds.
      termios back{};
      Settings got;
      if (::tcgetattr(fd_, &back) != 0) {
        result = {Error::Io, SysText("cannot read back the settings of " + path_, errno)};
      } else {
        SettingsFromTermios(back, &got);
        if (pty_) {
          // The pseudo-terminal driver forces 8 bits without parity; nothing to compare there.
          got.dataBits = settings.dataBits;
          got.parity = settings.parity;
        }
        char buf[200];
        // RTS is not compared here; it is set separately through the modem lines. Example: asking
        // for 230400 8N1 when the device reports 115200 gives "did not accept 230400 8N1 (it
        // reports 115200 8N1)".
        if (got.baud != settings.baud || got.dataBits != settings.dataBits || got.parity != settings.parity ||
            got.stopBits != settings.stopBits || got.xonXoff != settings.xonXoff) {
          std::snprintf(buf, sizeof buf,
                        "%s did not accept %d %d%c%d%s (it reports %d %d%c%d%s)", path_.c_str(), settings.baud,
                        settings.dataBits, ParityLetter(settings.parity), settings.stopBits,
                        settings.xonXoff ? " XON/XOFF" : "", got.baud, got.dataBits, ParityLetter(got.parity),
                        got.stopBits, got.xonXoff ? " XON/XOFF" : "");
          result = {Error::BadSetting, buf};
        } else {
          std::lock_guard<std::mutex> g(mutex_);
          // applied_ changes only when the read-back matched, so GetSettings on a pseudo-terminal
          // reports the last accepted data bits and parity.
          applied_ = settings;
        }
      }
    }
  }
  Leave();
  return result;
}

Status Port::GetSettings(Settings* out) const {
  // Holds mutex_ for the whole call instead of using Enter, so a Close cannot start until it
  // returns.
  std::lock_guard<std::mutex> g(mutex_);
  if (fd_ < 0) return {Error::NotOpen, "the serial port is not open"};
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return {Error::Io, SysText("cannot read the settings of " + path_, errno)};
  SettingsFromTermios(t, out);
  if (pty_) {
    out->dataBits = applied_.dataBits;
    out->parity = applied_.parity;
  }
  int bits = 0;
  // A device whose TIOCMGET fails reports rts as false.
  out->rts = ::ioctl(fd_, TIOCMGET, &bits) == 0 ? (bits & TIOCM_RTS) != 0 : false;
  return {};
}

Status Port::SetRts(bool on) {
  if (!Enter()) return {Error::NotOpen, "the serial port is not open"};
  const int bits = TIOCM_RTS;
  Status result;
  if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
    const int err = errno;
    result = NoModemLines(err) ? Status{Error::BadSetting, path_ + " has no RTS line"}
                               : Status{Error::Io, SysText("cannot set RTS on " + path_, err)};
  }
  Leave();
  return result;
}

Status Port::Purge(PurgeWhat what) {
  if (!Enter()) return {Error::NotOpen, "the serial port is not open"};
  // Both maps to TCIOFLUSH.
  const int q = what == PurgeWhat::Input ? TCIFLUSH : what == PurgeWhat::Output ? TCOFLUSH : TCIOFLUSH;
  Status result;
  if (::tcflush(fd_, q) != 0) result = {Error::Io, SysText("cannot purge " + path_, errno)};
  Leave();
  return result;
}

int Port::WaitFor(short events, int timeoutMs, short* revents, int* err) {
  pollfd p[2];
  p[0] = {fd_, events, 0};
  p[1] = {wakeFd_, POLLIN, 0};
  for (;;) {
    // The flags are checked on each pass, so a stop set before poll starts is not missed.
    if (stop_.load() || closing_) return -1;
    const int n = ::poll(p, 2, timeoutMs);
    if (n < 0) {
      if (errno == EINTR) continue;  // the caller recomputes its time-out on the next pass
      *err = errno;
      return -2;
    }
    // A wake-up wins even when the device is ready at the same time.
    if (p[1].revents & POLLIN) return -1;
    if (n == 0) return 0;
    *revents = p[0].revents;
    return 1;
  }
}

IoResult Port::Read(void* buf, size_t max, int timeoutMs) {
  IoResult r;
  if (!Enter()) return {0, Error::NotOpen, "the serial port is not open"};
  // The read is tried before any wait, so timeoutMs 0 still returns bytes already there. When max
  // is 0, the call returns count 0 without an error unless a stop is pending.
  const int64_t deadline = timeoutMs < 0 ? -1 : sys::SteadyNowMs() + timeoutMs;
  for (;;) {
    if (stop_.load() || closing_) {
      r.error = Error::Stopped;
      break;
    }
    const ssize_t n = max == 0 ? 0 : ::read(fd_, buf, max);
    if (n > 0) {
      r.count = static_cast<size_t>(n);
      break;
    }
    if (max == 0) break;
    // A read of 0 on a terminal means end of file, which Read treats as a hang-up.
    if (n == 0) {
      r = {0, Error::Closed, "the other end of " + path_ + " hung up"};
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EIO) {
      // A pseudo-terminal whose other side has gone, or a device that was unplugged.
      r = {0, Error::Closed, "the other end of " + path_ + " hung up"};
      break;
    }
    if (errno != EAGAIN) {
      r = {0, Error::Io, SysText("read from " + path_ + " failed", errno)};
      break;
    }
    short rev = 0;
    int err = 0;
    const int w = WaitFor(POLLIN, sys::IoRemainingMs(deadline), &rev, &err);
    if (w == -1) {
      r.error = Error::Stopped;
      break;
    }
    if (w == -2) {
      r = {0, Error::Io, SysText("waiting on " + path_ + " failed", err)};
      break;
    }
    if (w == 0) {
      r.error = Error::TimedOut;
      break;
    }
    // A hang-up that still has POLLIN set loops back to read the remaining bytes first.
    if ((rev & (POLLHUP | POLLERR | POLLNVAL)) && !(rev & POLLIN)) {
      r = {0, Error::Closed, "the other end of " + path_ + " hung up"};
      break;
    }
  }
  Leave();
  return r;
}

IoResult Port::Write(const void* buf, size_t len, int timeoutMs) {
  IoResult r;
  if (!Enter()) return {0, Error::NotOpen, "the serial port is not open"};
  const int64_t deadline = timeoutMs < 0 ? -1 : sys::SteadyNowMs() + timeoutMs;
  {
    // writeMutex_ is held across the whole buffer so concurrent Writes never interleave; Read does
    // not take it, so one read and one write can run together.
    std::unique_lock<std::mutex> w(writeMutex_);
    const auto* p = static_cast<const unsigned char*>(buf);
    while (r.count < len) {
      if (stop_.load() || closing_) {
        r.error = Error::Stopped;
        break;
      }
      const ssize_t n = ::write(fd_, p + r.count, len - r.count);
      if (n > 0) {
        // count accumulates partial writes: for 100 bytes where 64 are taken and then the deadline
        // passes, the result is TimedOut with count 64 and "after 64 of 100 bytes".
        r.count += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EIO) {
        r.error = Error::Closed;
        r.text = "the other end of " + path_ + " hung up";
        break;
      }
      if (n < 0 && errno != EAGAIN) {
        r.error = Error::Io;
        r.text = SysText("write to " + path_ + " failed", errno);
        break;
      }
      // The deadline is checked before waiting so a peer that keeps the line full cannot hold the
      // call past the limit.
      if (deadline >= 0 && sys::SteadyNowMs() >= deadline) {
        r.error = Error::TimedOut;
        break;
      }
      short rev = 0;
      int err = 0;
      const int wr = WaitFor(POLLOUT, sys::IoRemainingMs(deadline), &rev, &err);
      if (wr == -1) {
        r.error = Error::Stopped;
        break;
      }
      if (wr == -2) {
        r.error = Error::Io;
        r.text = SysText("waiting on " + path_ + " failed", err);
        break;
      }
      if (wr == 0) {
        r.error = Error::TimedOut;
        break;
      }
      if ((rev & (POLLHUP | POLLERR | POLLNVAL)) && !(rev & POLLOUT)) {
        r.error = Error::Closed;
        r.text = "the other end of " + path_ + " hung up";
        break;
      }
    }
  }
  if (r.error == Error::TimedOut) {
    char t[160];
    std::snprintf(t, sizeof t, "writing to %s timed out after %zu of %zu bytes", path_.c_str(), r.count, len);
    r.text = t;
  }
  Leave();
  return r;
}

Status Port::Drain(int timeoutMs) {
  if (!Enter()) return {Error::NotOpen, "the serial port is not open"};
  // tcdrain cannot be bounded, so watch the output queue instead.
  const int64_t deadline = timeoutMs < 0 ? -1 : sys::SteadyNowMs() + timeoutMs;
  Status result;
  // Polls TIOCOUTQ about every 2 ms; polling the eventfd serves as a sleep that ends early on a
  // stop or close, and the loop then sees the flag. An empty queue succeeds even when a stop is
  // pending.
  for (;;) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
      // A device that went (unplugged, the other end of a pseudo-terminal closed) has not passed
      // its bytes on: that is no drained line.
      const int e = errno;
      if (e == EIO || e == ENXIO || e == ENODEV) result = {Error::Closed, "the other end of " + path_ + " hung up"};
      else result = {Error::Io, SysText("cannot read the output queue of " + path_, e)};
      break;
    }
    if (queued <= 0) break;
    if (stop_.load() || closing_) {
      result = {Error::Stopped, "stopped"};
      break;
    }
    if (deadline >= 0 && sys::SteadyNowMs() >= deadline) {
      result = {Error::TimedOut, "output of " + path_ + " did not drain in time"};
      break;
    }
    pollfd p{wakeFd_, POLLIN, 0};
    ::poll(&p, 1, 2);
  }
  Leave();
  return result;
}

void Port::Close() {
  // mutex_ is held throughout except inside the wait, and closing_ keeps Enter refusing meanwhile.
  // Returning when fd_ is negative makes repeated calls harmless.
  std::unique_lock<std::mutex> g(mutex_);
  if (fd_ < 0) return;
  closing_ = true;
  Wake();
  idle_.wait(g, [this] { return active_ == 0; });
  // Only what Open locked is unlocked; adopted descriptors were never locked.
  if (locked_) {
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
  }
  ::close(fd_);
  fd_ = -1;
  locked_ = false;
  pty_ = false;
  path_.clear();
  closing_ = false;
  DrainWake();
  // A stop request made for this session stays visible until the next Open or ClearStop.
  if (stop_.load()) Wake();
}

bool Port::IsOpen() const {
  std::lock_guard<std::mutex> g(mutex_);
  return fd_ >= 0;
}

bool Port::IsPseudoTerminal() const {
  std::lock_guard<std::mutex> g(mutex_);
  return fd_ >= 0 && pty_;
}

std::string Port::DevicePath() const {
  std::lock_guard<std::mutex> g(mutex_);
  return path_;
}

// The value can be closed by a concurrent Close as soon as this returns.
int Port::Fd() const {
  std::lock_guard<std::mutex> g(mutex_);
  return fd_;
}

}  // namespace serial
