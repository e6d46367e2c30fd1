/*
 * Keeps one close callback per web host and the main-window pointer in file-scope state, and
 * closes both hosts together from whichever thread asks. Closers are registered and run on the
 * main thread. The main window is atomic so that other threads can check it before handing a
 * shutdown to the main loop.
 */
#include "app/host_shutdown.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "platform/main_loop.h"

namespace tavrin {

namespace {

constexpr std::chrono::milliseconds kShutdownWait{7000};

std::function<void()> g_player_host_closer;
std::function<void()> g_init_host_closer;
std::atomic<platform::TopLevelWindow*> g_main_window{nullptr};

std::function<void()>& CloserSlot(WebHost host) {
  return host == WebHost::kPlayer ? g_player_host_closer : g_init_host_closer;
}

void CloseHost(WebHost host) {
  // Taking the closer out before calling it means that a second ShutdownHosts, even one called
  // from inside the closer, finds an empty slot and closes nothing.
  std::function<void()> closer = std::exchange(CloserSlot(host), nullptr);
  if (closer) closer();
}

}  // namespace

void SetWebHostCloser(WebHost host, std::function<void()> closer) {
  CloserSlot(host) = std::move(closer);
}

bool WebHostExists(WebHost host) {
  return static_cast<bool>(CloserSlot(host));
}

void ShutdownHosts() {
  CloseHost(WebHost::kPlayer);
  CloseHost(WebHost::kInitScreen);
}

void SetMainWindow(platform::TopLevelWindow* window) {
  g_main_window.store(window);
}

platform::TopLevelWindow* MainWindow() {
  return g_main_window.load();
}

void RequestShutdown() {
  if (platform::OnMainThread()) {
    ShutdownHosts();
    return;
  }
  if (MainWindow() == nullptr) return;
  platform::RunOnMainThreadAndWait(
      [] {
        // The window may have gone while the request waited.
        platform::TopLevelWindow* window = MainWindow();
        if (window != nullptr && window->IsAlive()) ShutdownHosts();
      },
      kShutdownWait);
}

}  // namespace tavrin
