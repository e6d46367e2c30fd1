#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <utility>

#include "platform/linux/unique_fd.h"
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

// A pidfd of the process.
struct ProcessWatch::Handle {
  UniqueFd fd;
};

ProcessWatch::ProcessWatch(long pid) : pid_(pid) {
  if (pid_ <= 0) return;
  UniqueFd fd(static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid_), 0)));
  gone_ = !fd && errno == ESRCH;
  if (fd) handle_ = std::make_unique<Handle>(Handle{std::move(fd)});
}

ProcessWatch::~ProcessWatch() = default;

bool ProcessWatch::Running() const {
  if (pid_ <= 0 || gone_) return false;
  if (handle_) {
    // The descriptor becomes readable once the process has ended.
    pollfd entry{handle_->fd.get(), POLLIN, 0};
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
