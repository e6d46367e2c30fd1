#include <glib.h>

#include "platform/engine_tls_checks.h"
#include "platform/process_launch.h"

namespace tavrin::platform {

namespace {

// A NULL-terminated argv view over the strings (which must outlive it).
std::vector<char*> ArgvOf(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

void DetachFromSession(gpointer) {
  setsid();
}

}  // namespace

bool LaunchDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return false;
  std::vector<char*> raw = ArgvOf(argv);
  // No child pid asked for and no G_SPAWN_DO_NOT_REAP_CHILD: GLib starts the
  // program through an intermediate child, so it is never left a zombie.
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                               G_SPAWN_STDERR_TO_DEV_NULL | G_SPAWN_STDIN_FROM_DEV_NULL);
  // Not the engine's: the environment without its TLS checks.
  const std::vector<std::string> environment = EnvironmentOutsideEngine();
  std::vector<char*> envp = ArgvOf(environment);
  GError* error = nullptr;
  const gboolean started = g_spawn_async(nullptr, raw.data(), envp.data(), flags, DetachFromSession,
                                         nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return started != FALSE;
}

bool OpenWithDefaultHandler(const std::string& target) {
  return LaunchDetached({"xdg-open", target});
}

std::string FindProgram(const std::string& name) {
  gchar* found = g_find_program_in_path(name.c_str());
  if (found == nullptr) return {};
  std::string path(found);
  g_free(found);
  return path;
}

}  // namespace tavrin::platform
