// A bundle is one folder holding an installed player: manifest.json lists
// every other file with its SHA-256 and mode, and manifest.sig is the Ed25519
// signature of manifest.json's exact bytes. The self-updater installs a new
// bundle only when its folder verifies under the key built into the player.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavrin {

inline constexpr char kManifestFileName[] = "manifest.json";
inline constexpr char kSignatureFileName[] = "manifest.sig";

struct BundleFile {
  std::string sha256;  // 64 lower-case hex digits
  unsigned mode = 0;   // permission bits, at most 0777

  bool operator==(const BundleFile&) const = default;
};

struct BundleManifest {
  std::string name;                         // the product; an installer package has another one
  std::string version;                      // dot-separated decimal numbers, as "4.15.0"
  std::string launch;                       // the program to start, one of `files`
  std::map<std::string, BundleFile> files;  // by relative path

  bool operator==(const BundleManifest&) const = default;
};

// A path inside the bundle: relative, '/'-separated, well-formed UTF-8,
// without '.', '..' or empty segments, backslashes or control characters.
bool IsSafeBundlePath(std::string_view path);

// Parses manifest.json; anything malformed (a duplicate member, a bad path,
// hash, mode or version, a launch program that is not listed) is refused.
// Members it does not know are ignored, so newer manifests still parse.
Result<BundleManifest> ParseBundleManifest(std::string_view json);

// manifest.json for a manifest: the same text for the same manifest.
std::string SerializeBundleManifest(const BundleManifest& manifest);

// Ok when `signature` is the Ed25519 signature of `manifestBytes` under the
// 32-byte `publicKey`.
Result<void> VerifyManifestSignature(std::string_view manifestBytes, std::string_view signature,
                                     std::string_view publicKey);

// The manifest of a folder as it is now: every regular file but the manifest
// and its signature. A symbolic link, special file or unsafe name is refused.
Result<BundleManifest> DescribeBundleFolder(const std::filesystem::path& folder,
                                            std::string_view name, std::string_view version,
                                            std::string_view launch);

// Describes the folder and writes its manifest.json and manifest.sig, signed
// with the 32-byte private key.
Result<BundleManifest> SignBundleFolder(const std::filesystem::path& folder, std::string_view name,
                                        std::string_view version, std::string_view launch,
                                        std::string_view privateKey);

// Checks a whole folder: the signature of its manifest under `publicKey`,
// then every listed file present with its hash and mode, and nothing else in
// the folder (no unlisted file, link or special file). Returns the manifest.
Result<BundleManifest> VerifyBundleFolder(const std::filesystem::path& folder,
                                          std::string_view publicKey);

}  // namespace tavrin
