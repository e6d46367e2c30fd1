// Deciding whether a downloaded bundle may be installed, and how.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "update/bundle_manifest.h"

namespace tavrin {

struct VerifiedDownload {
  // A signed package of another product than the installed one is an
  // installer: it is started, and the installed player is left as it is.
  bool isInstaller = false;
  BundleManifest manifest;  // of the download
};

// The installed bundle's manifest must carry a valid signature under
// `publicKey` (an unsigned or differently signed player, as a development
// build is, cannot be updated), and the downloaded folder must verify as a
// whole under the same key: its signature and every file.
Result<VerifiedDownload> VerifyDownloadedBundle(const std::filesystem::path& installed,
                                                const std::filesystem::path& download,
                                                std::string_view publicKey);

// The installed bundle holding `executablePath`: the nearest folder above it
// with a manifest whose launch program is that executable.
Result<std::filesystem::path> FindInstalledBundle(const std::filesystem::path& executablePath);

}  // namespace tavrin
