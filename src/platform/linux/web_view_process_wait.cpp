// Waiting for the web processes of a closed host: a pidfd per process, each
// readable once its process has ended, watched by the main loop.
#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/linux/web_view_webkit.h"

namespace tavrin::platform::WebView::webkit {

void WaitForProcesses(const std::set<pid_t>& pids, unsigned timeoutMs) {
  struct Wait {
    GMainLoop* loop;
    int remaining = 0;
  } wait{g_main_loop_new(nullptr, FALSE)};
  std::vector<platform::UniqueFd> fds;
  std::vector<guint> sources;
  for (const pid_t pid : pids) {
    platform::UniqueFd fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!fd) continue;  // already gone
    ++wait.remaining;
    sources.push_back(g_unix_fd_add(
        fd.get(), G_IO_IN,
        [](gint /*fd*/, GIOCondition /*condition*/, gpointer data) -> gboolean {
          auto* w = static_cast<Wait*>(data);
          if (--w->remaining == 0) g_main_loop_quit(w->loop);
          return G_SOURCE_REMOVE;
        },
        &wait));
    fds.push_back(std::move(fd));
  }
  if (wait.remaining > 0 && timeoutMs > 0) {
    const guint timer = g_timeout_add(
        timeoutMs,
        [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<Wait*>(data)->loop);
          return G_SOURCE_REMOVE;
        },
        &wait);
    g_main_loop_run(wait.loop);
    // A timer that fired has removed itself.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) {
      g_source_destroy(source);
    }
  }
  for (const guint id : sources) {
    // Sources that fired removed themselves already.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) {
      g_source_destroy(source);
    }
  }
  g_main_loop_unref(wait.loop);
}

}  // namespace tavrin::platform::WebView::webkit
