// Downloading one file over HTTPS into a file of ours.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace tavrin::platform {

struct FileDownloadRequest {
  std::string url;  // https only, also after redirects
  std::vector<std::pair<std::string, std::string>> headers;
  std::string userAgent;
  std::uint64_t maxBytes = 1ull << 30;
  std::chrono::seconds connectTimeout{30};
  // Given up when no byte arrives for this long.
  std::chrono::seconds stallTimeout{60};
};

// Downloads the URL into `path` (created or emptied, readable by this user
// only), following redirects, over TLS 1.2 or later with certificate
// verification. An HTTP error status is a failure. Returns the size written.
// Blocking: call it off the thread that serves the windows.
Result<std::uint64_t> DownloadToFile(const FileDownloadRequest& request, const std::string& path);

}  // namespace tavrin::platform
