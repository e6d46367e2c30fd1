/*
 * Builds paths to the sandbox server logs and the fixtures folder as the Windows side sees them,
 * from environment variables and a build-time folder.
 */
#include "sandbox_servers.h"

#include <cstdlib>

namespace tavrin::testing {

namespace {

// Wine shows the Linux root as drive Z:.
std::string HostPath(std::string_view linux_path) {
  // An empty path stays empty rather than becoming a bare "Z:".
  return linux_path.empty() ? std::string() : "Z:" + std::string(linux_path);
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string SandboxLogPath() {
  return HostPath(Env("TAVRIN_MIVORA_LOG"));
}

std::string ServerLogPath(std::string_view name) {
  // For example, the name "extra" gives <TAVRIN_SANDBOX_SERVER_LOGS>/extra.jsonl, prefixed with
  // Z:.
  return HostPath(Env("TAVRIN_SANDBOX_SERVER_LOGS") + "/" + std::string(name) + ".jsonl");
}

std::string FixturesDir() {
  return HostPath(TAVRIN_FIXTURES_DIR);
}

}  // namespace tavrin::testing
