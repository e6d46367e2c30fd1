// Helpers for the web view tests that run inside the sandbox: the
// probe program as a child process, extra mivora-server instances, and the
// platform's request log.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "mivora_process.h"

namespace tavrin::testing {

using namespace std::chrono_literals;

// webview_probe with its stdin, stdout and stderr on pipes.
class ProbeProcess {
 public:
  explicit ProbeProcess(std::vector<std::string> args);
  ~ProbeProcess();
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  void Send(const std::string& command);
  // The first event line not returned before that passes the test (lines
  // may arrive in any order); nothing when none comes within the limit or
  // the probe ends.
  std::optional<std::string> WaitFor(const std::function<bool(const std::string&)>& test,
                                     std::chrono::milliseconds limit = 20s);
  std::optional<std::string> WaitForPrefix(const std::string& prefix,
                                           std::chrono::milliseconds limit = 20s);
  // Every line read so far.
  const std::vector<std::string>& Lines() const { return lines_; }
  // Waits for the probe to end on its own; its exit code, or nothing when it
  // had to be killed.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  // Ends the probe by closing its stdin; its exit code as above.
  std::optional<int> Finish(std::chrono::milliseconds limit = 15s);
  const std::string& Stderr() const { return stderr_; }
  pid_t Pid() const { return pid_; }

 private:
  bool ReadSome(std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
  std::vector<bool> returned_;
  std::string stderr_;
  std::optional<int> exit_code_;
};

// A mivora-server serving on 127.0.0.1:<port> for the life of the object.
using ExtraMivoraServer = ScopedMivoraServer;
// The log of the sandbox's own mivora-server.
std::string SandboxLog();
// Log entries whose path and query contain the text.
std::vector<nlohmann::json> RequestsFor(const std::vector<nlohmann::json>& log,
                                        const std::string& text);

std::string ProbePath();
std::string PagePath(const std::string& name);
// A fresh empty folder under /tmp.
std::string TemporaryFolder();

}  // namespace tavrin::testing
