// Helpers for tests that run inside the sandbox: extra
// mivora-server instances on other ports, and their request logs.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "request_log.h"

namespace tavrin::testing {

// A mivora-server serving on 127.0.0.1:<port> for the life of the object.
class ScopedMivoraServer {
 public:
  ScopedMivoraServer(int port, std::vector<std::string> extraArgs);
  ~ScopedMivoraServer();
  ScopedMivoraServer(const ScopedMivoraServer&) = delete;
  ScopedMivoraServer& operator=(const ScopedMivoraServer&) = delete;

  bool ready() const { return ready_; }
  const std::string& logPath() const { return log_path_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string log_path_;
};

// The log of the sandbox's own mivora-server on port 443.
std::string SandboxLogPath();

std::string FixturesDir();

}  // namespace tavrin::testing
