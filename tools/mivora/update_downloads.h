// Update downloads for the updater's tests: packages prepared in a folder
// (--updates-dir), served as they are or spoilt on the way.
//
//   /updates/<file>                the file
//   /updates/truncated/<file>      its first half
//   /updates/exact-102400/<file>   its first 102400 bytes
//   /updates/flaky/<file>          503 for the first request of that path, then the file
//   /updates/unavailable/<file>    always 503
//   /updates/redirect/<file>       302 to /updates/<file> on the download host
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "mivora_routes.h"

namespace tavrin::mivora_server {

inline constexpr std::string_view kUpdatesPathPrefix = "/updates/";

class UpdateDownloads {
 public:
  explicit UpdateDownloads(std::string folder) : folder_(std::move(folder)) {}

  // The answer for a path under /updates/; nothing for any other path.
  std::optional<MivoraAnswer> Answer(const MivoraRequest& request) const;

 private:
  std::string folder_;
  mutable std::mutex lock_;
  mutable std::set<std::string> failedOnce_;
};

}  // namespace tavrin::mivora_server
