/*
 * Builds and checks the download addresses the updater uses: a seconds parameter put before any
 * fragment, a test for https with a strict host, and two built-in addresses read from the shared
 * constants.
 */
#include "update/download_url.h"

#include <chrono>

#include "common/mivora_constants.h"
#include "common/text.h"
#include "common/url_reading.h"

namespace tavrin {

std::string AddCacheBuster(std::string_view url, std::int64_t unixSeconds) {
  if (url.empty()) return {};
  const auto hash = url.find('#');
  const std::string_view head = url.substr(0, hash);
  const std::string_view fragment = hash == std::string_view::npos ? "" : url.substr(hash);
  std::string out(head);
  out += Contains(head, "?") ? "&_t=" : "?_t=";
  out += std::to_string(unixSeconds);
  out += fragment;
  return out;
}

std::string AddCacheBuster(std::string_view url) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return AddCacheBuster(url, std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

bool IsSafeDownloadUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.size() >= kScheme.size() &&
         EqualsIgnoreAsciiCase(url.substr(0, kScheme.size()), kScheme) &&
         !StrictHostOf(url).empty();
}

std::string DefaultDownloadUrl() {
  return constants::kDefaultDownloadUrl.Reveal();
}

std::string FallbackInstallerUrl() {
  return constants::kFallbackInstallerUrl.Reveal();
}

}  // namespace tavrin
