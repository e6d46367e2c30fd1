/*
 * Holds the shutdown hook and runs it at most once.
 */
#include "platform/shutdown_hook.h"

#include <atomic>

namespace tavrin::platform {

namespace {
std::atomic<ShutdownHook> g_hook{nullptr};
std::atomic<bool> g_fatal_path_taken{false};
}  // namespace

void SetShutdownHook(ShutdownHook hook) {
  g_hook.store(hook);
}

void RunShutdownHookOnce() {
  // Set even when no hook is stored, so a hook stored later never runs.
  if (g_fatal_path_taken.exchange(true)) return;
  if (ShutdownHook hook = g_hook.load()) hook();
}

}  // namespace tavrin::platform
