/*
 * Decides whether a downloaded bundle may be installed over the installed one, and finds the
 * installed bundle from its executable. InstalledManifest reads the installed folder's manifest
 * and signature through ReadSmall, checks the signature under the public key, and parses the
 * manifest. VerifyDownloadedBundle needs that step to succeed first, then needs the whole download
 * folder to verify under the same key. FindInstalledBundle walks up from an executable, reading
 * and parsing each folder's manifest until one launches that executable.
 */
#include "update/update_verification.h"

#include <fstream>
#include <iterator>

namespace tavrin {

namespace {

namespace fs = std::filesystem;

// Manifests are small; anything larger is not one of ours.
constexpr std::uintmax_t kMaxManifestBytes = 16u << 20;

// Reads a whole file of at most kMaxManifestBytes. Because symlink_status is used, a symbolic link
// counts as no file, even when it points to a regular file.
Result<std::string> ReadSmall(const fs::path& path) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error || !fs::is_regular_file(status)) {
    return MakeError(ErrorCode::kNotFound, "no file " + path.string());
  }
  // On error, file_size with an error_code returns uintmax_t(-1), which is above the limit, so a
  // size that cannot be read is also reported as too large.
  if (fs::file_size(path, error) > kMaxManifestBytes || error) {
    return MakeError(ErrorCode::kInvalidInput, "too large: " + path.string());
  }
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Reaching end of file is a complete read; any other stream failure is a read error.
  if (!file.good() && !file.eof()) return MakeError(ErrorCode::kIo, "cannot read " + path.string());
  return bytes;
}

Result<BundleManifest> InstalledManifest(const fs::path& folder, std::string_view publicKey) {
  auto manifest = ReadSmall(folder / kManifestFileName);
  // A missing or unreadable manifest keeps its own error code, but a missing signature is always
  // reported as kSignature.
  if (!manifest) return manifest.error();
  auto signature = ReadSmall(folder / kSignatureFileName);
  if (!signature) {
    return MakeError(ErrorCode::kSignature, "the installed player is not signed");
  }
  if (auto verified = VerifyManifestSignature(*manifest, *signature, publicKey); !verified) {
    return MakeError(ErrorCode::kSignature, "the installed player's signature does not verify: " +
                                                verified.error().message);
  }
  return ParseBundleManifest(*manifest);
}

}  // namespace

Result<VerifiedDownload> VerifyDownloadedBundle(const fs::path& installed, const fs::path& download,
                                                std::string_view publicKey) {
  auto current = InstalledManifest(installed, publicKey);
  if (!current) return current.error();
  if (current->name.empty()) {
    return MakeError(ErrorCode::kInvalidInput, "the installed player names no product");
  }
  auto offered = VerifyBundleFolder(download, publicKey);
  if (!offered) {
    return MakeError(ErrorCode::kSignature,
                     "the download does not verify: " + offered.error().message);
  }
  VerifiedDownload result;
  // The product names are compared exactly. A verified download whose name differs from the
  // installed one becomes an installer instead of a replacement.
  result.isInstaller = offered->name != current->name;
  result.manifest = std::move(offered).value();
  return result;
}

Result<fs::path> FindInstalledBundle(const fs::path& executablePath) {
  if (!executablePath.is_absolute()) {
    return MakeError(ErrorCode::kInvalidInput, "not an absolute path: " + executablePath.string());
  }
  const fs::path executable = executablePath.lexically_normal();
  for (fs::path folder = executable.parent_path();; folder = folder.parent_path()) {
    if (auto text = ReadSmall(folder / kManifestFileName)) {
      auto manifest = ParseBundleManifest(*text);
      // The walk stops only at a manifest whose launch path, joined to its folder, equals the
      // normalized executable. Manifests that fail to parse, or that launch something else, are
      // passed over.
      if (manifest && folder / manifest->launch == executable) return folder;
    }
    // Stops after the root folder has been checked, or when parent_path gives an empty path.
    if (folder == folder.root_path() || folder.empty()) break;
  }
  return MakeError(ErrorCode::kNotFound, "no bundle holds " + executable.string());
}

}  // namespace tavrin
