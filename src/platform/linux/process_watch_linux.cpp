#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/process_watch.h"

namespace tavrin::platform {

namespace {

// A zombie has ended; only its parent has not collected it yet.
bool IsZombie(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

ProcessWatch::ProcessWatch(long pid) : pid_(pid) {
  if (pid_ <= 0) return;
  fd_ = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid_), 0));
  gone_ = fd_ < 0 && errno == ESRCH;
}

ProcessWatch::~ProcessWatch() {
  if (fd_ >= 0) close(fd_);
}

bool ProcessWatch::Running() const {
  if (pid_ <= 0 || gone_) return false;
  if (fd_ >= 0) {
    // The descriptor becomes readable once the process has ended.
    pollfd entry{fd_, POLLIN, 0};
    int ready;
    do {
      ready = poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready == 0;
  }
  // A kernel without pidfds: the id is probed.
  return (kill(static_cast<pid_t>(pid_), 0) == 0 || errno == EPERM) && !IsZombie(pid_);
}

long CurrentProcessId() {
  return static_cast<long>(getpid());
}

}  // namespace tavrin::platform
