/*
 * Serves update packages from a configured folder, altered according to one optional path segment
 * before the file name. Answer splits the path and checks the name. It then answers at once (503
 * or 302), or reads the file and cuts it as the variant asks. failedOnce_, guarded by lock_,
 * remembers across calls which flaky paths have already failed once.
 */
#include "update_downloads.h"

#include <fstream>
#include <iterator>

#include "common/mivora_constants.h"

namespace tavrin::mivora_server {

namespace {

constexpr std::size_t kExactSize = 102400;

// The download host of the default download URL, which stays scrambled.
std::string RedirectBase() {
  const std::string url = tavrin::constants::kDefaultDownloadUrl.Reveal();
  const auto host = url.find("://");
  const auto path = url.find('/', host == std::string::npos ? 0 : host + 3);
  return url.substr(0, path) + std::string(kUpdatesPathPrefix);
}

MivoraAnswer Plain(int status, std::string body) {
  return {status, "text/plain", std::move(body), {}, {}};
}

// A plain file name: no folder part can be reached through it.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<MivoraAnswer> UpdateDownloads::Answer(const MivoraRequest& request) const {
  std::string_view rest = request.path;
  if (!rest.starts_with(kUpdatesPathPrefix)) return std::nullopt;
  rest.remove_prefix(kUpdatesPathPrefix.size());
  std::string_view variant;
  // Only one segment can be a variant. "/updates/flaky/p.gz" gives variant "flaky" and name
  // "p.gz", while "/updates/a/b/c" leaves the name "b/c", which IsPlainName rejects.
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    variant = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
  }
  const std::string name(rest);
  // The name and folder are checked before any variant, so even unavailable and redirect paths
  // need a plain name and a configured folder.
  if (!IsPlainName(name) || folder_.empty()) return Plain(404, "no such update\n");

  if (variant == "unavailable") return Plain(503, "update host unavailable\n");
  if (variant == "flaky") {
    std::lock_guard<std::mutex> guard(lock_);
    // Keyed by the whole path, so each flaky path fails only its first request. Later requests
    // fall through and read the file.
    if (failedOnce_.insert(request.path).second) return Plain(503, "try again\n");
  }
  if (variant == "redirect") {
    return MivoraAnswer{302, "text/plain", "Found\n", {{"Location", RedirectBase() + name}}, {}};
  }
  auto bytes = ReadFile(folder_ + "/" + name);
  if (!bytes) return Plain(404, "no such update\n");
  if (variant == "truncated") {
    // A 1001-byte file gives 500 bytes.
    bytes->resize(bytes->size() / 2);
  } else if (variant == "exact-102400") {
    if (bytes->size() < kExactSize) return Plain(404, "the package is too small to cut\n");
    bytes->resize(kExactSize);
  } else if (!variant.empty() && variant != "flaky") {
    return Plain(404, "no such update\n");
  }
  return MivoraAnswer{200, "application/gzip", std::move(*bytes), {}, {}};
}

}  // namespace tavrin::mivora_server
