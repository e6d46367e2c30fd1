// Download addresses of new player versions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// Adds "_t=<seconds>" as the last query parameter (before any "#fragment")
// so caches between the player and the download host never serve a stale
// file. An empty URL stays empty.
std::string AddCacheBuster(std::string_view url);
std::string AddCacheBuster(std::string_view url, std::int64_t unixSeconds);

// Only "https://" URLs (any letter case) with a host that passes the strict
// host check may be handed to the browser or the downloader.
bool IsSafeDownloadUrl(std::string_view url);

// Used when the version check offers an update without a download link.
std::string DefaultDownloadUrl();
// Used by the update flow when it is given no download URL at all.
std::string FallbackInstallerUrl();

}  // namespace tavrin
