#pragma once
// Runs a piece of a test in a process of its own (forked), for what must not touch the test's
// own process: another user's identity, a mount namespace with a read-only mount.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace support {

// What the child put in *said, and the status it returned as its exit status (-1 when it did
// not exit).
struct ChildEnd {
  std::string said;
  int status = -1;
};

inline ChildEnd InAProcessOfItsOwn(const std::function<int(std::string* said)>& child) {
  ChildEnd end;
  int out[2];
  if (pipe(out) != 0) return end;
  const pid_t pid = fork();
  if (pid < 0) return end;
  if (pid == 0) {
    close(out[0]);
    std::string said;
    const int status = child(&said);
    if (write(out[1], said.data(), said.size()) < 0) _exit(92);
    _exit(status);
  }
  close(out[1]);
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) end.said.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
  return end;
}

}  // namespace support
