// The engine's network process, followed while the host runs: the engine
// says nothing when it ends, and the pages then load nothing more. It is a
// child of this process; the program runs one host at a time, so the one
// child of that kind is this host's.
#include <dirent.h>
#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "platform/linux/web_view_webkit.h"
#include "platform/unique_handle.h"

namespace tavrin::platform::WebView::webkit {

namespace {

// The name the engine gives the process, as /proc cuts it (15 bytes).
constexpr char kNetworkProcessName[] = "WebKitNetworkPr";

// A child of this process with that name; 0 when none runs.
pid_t FindNetworkProcess() {
  const platform::UniquePtr<DIR, closedir> proc(opendir("/proc"));
  if (!proc) return 0;
  const pid_t self = getpid();
  pid_t found = 0;
  while (const dirent* entry = readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and brackets.
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (line.compare(open + 1, close - open - 1, kNetworkProcessName) != 0) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (parent != self || state == 'Z') continue;
    found = static_cast<pid_t>(std::stol(name));
    break;
  }
  return found;
}

gboolean OnNetworkProcessEnded(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  state->networkProcessFd.reset();
  state->networkProcessWatch = 0;
  if (!state->host.Closed() && state->view != nullptr && !state->host.Initializing()) {
    state->Later([](HostState& later) {
      if (later.host.onProcessGone) later.host.onProcessGone(ProcessGone::kNetworkProcess);
    });
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void WatchNetworkProcess(HostState& state) {
  if (state.networkProcessWatch != 0 || state.host.Closed()) return;
  const pid_t pid = FindNetworkProcess();
  if (pid == 0) return;  // not started yet: the engine starts it with a load
  platform::UniqueFd fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (!fd) return;
  state.networkProcessWatch = g_unix_fd_add(fd.get(), G_IO_IN, OnNetworkProcessEnded, &state);
  state.networkProcessFd = std::move(fd);
}

void StopWatchingNetworkProcess(HostState& state) {
  if (state.networkProcessWatch != 0) g_source_remove(state.networkProcessWatch);
  state.networkProcessWatch = 0;
  state.networkProcessFd.reset();
}

}  // namespace tavrin::platform::WebView::webkit
