#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/linux/stop_request_fd.h"
#include "platform/stop_signals.h"

namespace tavrin::platform {

namespace {

// Written by the signal handler, so lock-free atomics and a pipe only.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int g_wake_read = -1;
int g_wake_write = -1;

void OnStopSignal(int signal) {
  const int saved_errno = errno;
  if (g_stop_signal.exchange(signal) != 0) {
    // Asked again while the orderly end runs: the signal's own way out.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);  // delivered once this handler returns
  } else if (g_wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_wake_write, &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

void InstallStopSignalHandlers() {
  if (g_wake_read >= 0) return;
  int wake[2];
  // Non-blocking: the handler never waits on a full pipe. Close-on-exec:
  // programs started later have nothing to do with it.
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_wake_read = wake[0];
    g_wake_write = wake[1];
  }
  for (const int signal : {SIGTERM, SIGINT}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

bool StopRequested() {
  return g_stop_signal.load() != 0;
}

std::string StopSignalName() {
  switch (g_stop_signal.load()) {
    case 0:
      return {};
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "signal " + std::to_string(g_stop_signal.load());
  }
}

int StopRequestFd() {
  return g_wake_read;
}

}  // namespace tavrin::platform
