// The local Mivora servers a Windows test meets under
// tools/sandbox/wine-in-sandbox.sh: the sandbox's own on port 443 and the
// extra ones of sandbox_servers.txt, and what they logged, read from the
// Windows side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "request_log.h"

namespace tavrin::testing {

// The request log of the sandbox's server on port 443, and of the extra
// server of that name.
std::string SandboxLogPath();
std::string ServerLogPath(std::string_view name);

std::string FixturesDir();

// The requests a server logs from the moment the watch is made.
class RequestWatch {
 public:
  explicit RequestWatch(std::string path)
      : path_(std::move(path)), start_(ReadRequestLog(path_).size()) {}

  std::vector<nlohmann::json> Requests() const {
    std::vector<nlohmann::json> all = ReadRequestLog(path_);
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(start_, all.size())));
    return all;
  }

 private:
  std::string path_;
  std::size_t start_;
};

}  // namespace tavrin::testing
