#include <glib-unix.h>
#include <gtk/gtk.h>

#include <atomic>
#include <thread>
#include <utility>

#include "platform/linux/stop_request_fd.h"
#include "platform/main_loop.h"
#include "platform/main_thread_queue.h"

namespace tavrin::platform {

namespace {

std::atomic<std::thread::id> g_main_thread{};
std::atomic<bool> g_quit_requested{false};
std::atomic<int> g_exit_code{0};

gboolean RunQueued(gpointer data) {
  try {
    (*static_cast<std::function<void()>*>(data))();
  } catch (...) {
    // Nothing may unwind into the toolkit's dispatch.
  }
  return G_SOURCE_REMOVE;
}

void ReleaseQueued(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void MarkMainThread() {
  g_main_thread.store(std::this_thread::get_id());
}

bool OnMainThread() {
  return g_main_thread.load() == std::this_thread::get_id();
}

void DrainPendingEvents() {
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
  // Bounded, so a source that keeps re-arming itself cannot hold start-up.
  for (int i = 0; i < 10000 && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
}

int RunMainLoop() {
  if (!g_quit_requested.load()) gtk_main();
  return g_exit_code.load();
}

void QuitMainLoop(int exitCode) {
  // The first reason to end is the one reported: a window closed while a
  // dialog was open stays a normal end when the dialog's caller quits too.
  if (!g_quit_requested.exchange(true)) g_exit_code.store(exitCode);
  if (gtk_main_level() > 0) gtk_main_quit();
}

void OnStopRequest(std::function<void()> fn) {
  const int fd = StopRequestFd();
  if (fd < 0) return;
  g_unix_fd_add_full(
      G_PRIORITY_HIGH, fd, G_IO_IN,
      [](gint, GIOCondition, gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
          // Nothing may unwind into the toolkit's dispatch.
        }
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool PostToMainThread(std::function<void()> fn) {
  // An explicit source, never g_main_context_invoke: that would run `fn`
  // right here when the main thread is not inside the loop at this moment.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_HIGH);
  g_source_set_callback(source, RunQueued, new std::function<void()>(std::move(fn)), ReleaseQueued);
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

}  // namespace tavrin::platform
