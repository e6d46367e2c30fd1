/*
 * Builds, signs and checks the signed manifest of an update bundle folder: a JSON document giving
 * a product name, a dotted decimal version, a launch program and, for each file, a lowercase
 * SHA-256 hex digest and an octal mode. Signing lists the folder, confirms the serialized text
 * parses back, then writes the manifest and an Ed25519 signature over exactly those bytes.
 * Verifying reads both files and checks the signature over the raw bytes before any parsing. It
 * then requires the folder's current files to match the manifest one to one by path, hash and
 * mode. ListFolder and ParseBundleManifest apply the same IsSafeBundlePath rule, so disk names and
 * manifest keys face one test.
 */
#include "update/bundle_manifest.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <vector>

#include "common/codecs.h"
#include "common/text.h"
#include "platform/crypto.h"
#include "platform/signatures.h"

namespace tavrin {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

// Far above any real manifest; keeps a hostile one from filling memory.
constexpr std::uintmax_t kMaxManifestBytes = 8 * 1024 * 1024;
// kModeBits keeps the setuid, setgid and sticky bits so DescribeBundleFolder can see and refuse
// them. kMaxMode is the largest mode a manifest can carry, since ParseMode reads only three octal
// digits.
constexpr unsigned kModeBits = 07777;
constexpr unsigned kMaxMode = 0777;

Error Malformed(const std::string& what) {
  return MakeError(ErrorCode::kInvalidInput, "manifest: " + what);
}

// Accepts dot-separated runs of ASCII digits, each 1 to 9 long: "1.20.3" passes, while ".1", "1.",
// "1..2" and "1.2a" fail. Leading zeros such as "01" pass, and the nine-digit cap keeps each run
// below 10^9.
bool IsDecimalVersion(std::string_view version) {
  if (version.empty() || version.front() == '.' || version.back() == '.') return false;
  std::size_t digits = 0;
  for (const char c : version) {
    if (c == '.') {
      if (digits == 0) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 9) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Accepts 1 to 64 bytes drawn only from ASCII letters, digits, '-', '_' and '.', in any mix.
bool IsProductName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!allowed) return false;
  }
  return true;
}

// Requires exactly 64 lowercase hex digits, the width of a SHA-256 digest. A digest therefore has
// one spelling, and VerifyBundleFolder can compare digests by plain string equality.
bool IsLowerHexDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "0" followed by three octal digits, as "0755".
bool ParseMode(std::string_view text, unsigned& mode) {
  // Accepts exactly four characters. "0755" gives 7*64 + 5*8 + 5 = 493, while "755", "00755" and
  // "0758" fail. The result never exceeds 0777.
  if (text.size() != 4 || text[0] != '0') return false;
  mode = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '7') return false;
    mode = mode * 8 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// Inverse of ParseMode: 493 gives "0755". Bits above 0777 are dropped, which is why
// DescribeBundleFolder refuses such modes before serializing.
std::string ModeText(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "0%03o", mode & kMaxMode);
  return text;
}

// Objects of one parse, each with the member names seen so far: a repeated
// name makes the document ambiguous.
class DuplicateMemberCheck {
 public:
  // Called for each parse event. One name set per open object means the same key in sibling or
  // nested objects is not a repeat. Returning true keeps every value, so the check only records
  // and never changes the parse.
  bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_.empty()) open_.pop_back();
        break;
      case Json::parse_event_t::key:
        // insert's second is false when the name is already in the innermost open object, as in
        // {"a":1,"a":2}.
        if (!open_.empty() && parsed.is_string() &&
            !open_.back().insert(parsed.get_ref<const std::string&>()).second) {
          *duplicate_ = true;
        }
        break;
      default:
        break;
    }
    return true;
  }
  explicit DuplicateMemberCheck(bool* duplicate) : duplicate_(duplicate) {}

 private:
  // Stack of member-name sets, one per object still open, innermost last.
  std::vector<std::set<std::string>> open_;
  // Set to true on any repeat and never reset; the caller reads it once the parse ends.
  bool* duplicate_;
};

// A missing member and a non-string member give the same error; an empty string passes.
Result<std::string> StringMember(const Json& object, const char* key) {
  const auto member = object.find(key);
  if (member == object.end() || !member->is_string()) {
    return Malformed(std::string("\"") + key + "\" missing or not a string");
  }
  return member->get<std::string>();
}

// Keys of "files" face the same name rule ListFolder applies on disk. The manifest and signature
// files may not list themselves, because ListFolder skips them and they could never match.
Result<BundleFile> ParseFileEntry(const std::string& path, const Json& entry) {
  if (!IsSafeBundlePath(path)) return Malformed("unsafe path \"" + path + "\"");
  if (path == kManifestFileName || path == kSignatureFileName) {
    return Malformed("\"" + path + "\" cannot be listed");
  }
  if (!entry.is_object()) return Malformed("entry of \"" + path + "\" is not an object");
  auto sha256 = StringMember(entry, "sha256");
  auto mode_text = StringMember(entry, "mode");
  // Both members are fetched before either is checked, so a bad sha256 is reported ahead of a bad
  // mode.
  if (!sha256 || !IsLowerHexDigest(*sha256)) return Malformed("bad sha256 of \"" + path + "\"");
  BundleFile file{*sha256, 0};
  if (!mode_text || !ParseMode(*mode_text, file.mode)) {
    return Malformed("bad mode of \"" + path + "\"");
  }
  return file;
}

// symlink_status does not follow links, so a link at the manifest or signature path is refused
// rather than read through. The size cap is checked before any byte is read.
Result<std::string> ReadSmallFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) {
    return MakeError(ErrorCode::kNotFound, path.filename().string() + " is missing");
  }
  if (!fs::is_regular_file(status)) {
    return MakeError(ErrorCode::kRefused, path.filename().string() + " is not a regular file");
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxManifestBytes) {
    return MakeError(ErrorCode::kInvalidInput, path.filename().string() + " is too large");
  }
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    return MakeError(ErrorCode::kIo, "cannot read " + path.filename().string());
  }
  return bytes;
}

// Removing first replaces any link at the path with a new file instead of writing through it. A
// failed remove is ignored, and open, write and close errors all surface in the stream state
// checked after close.
Result<void> WriteFile(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::remove(path, ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) return MakeError(ErrorCode::kIo, "cannot write " + path.string());
  return Ok();
}

// Every regular file of the folder except the manifest and its signature,
// with its hash and mode.
Result<std::map<std::string, BundleFile>> ListFolder(const fs::path& folder) {
  // The folder itself must be a real directory, not a link to one. Entries are named relative to
  // it with forward slashes, as in "bin/app", the form manifest keys use.
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    return MakeError(ErrorCode::kNotFound, folder.string() + " is not a folder");
  }
  std::map<std::string, BundleFile> files;
  // directory_options::none does not follow directory links, and each entry's own symlink_status
  // is checked as well, so a link of any kind fails the listing.
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& full = it->path();
    const std::string relative = full.lexically_relative(folder).generic_string();
    // An unsafe name anywhere, including a subdirectory's, refuses the whole folder.
    if (!IsSafeBundlePath(relative)) {
      return MakeError(ErrorCode::kRefused, "unsafe name \"" + relative + "\"");
    }
    const fs::file_status status = it->symlink_status(ec);
    // A status error leaves ec set, which ends the loop; the error is reported after it.
    if (ec) break;
    if (fs::is_symlink(status)) {
      return MakeError(ErrorCode::kRefused, "symbolic link \"" + relative + "\"");
    }
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) {
      return MakeError(ErrorCode::kRefused, "special file \"" + relative + "\"");
    }
    if (relative == kManifestFileName || relative == kSignatureFileName) continue;
    auto digest = platform::Sha256OfFile(full.string());
    if (!digest) return digest.error();
    // The special bits are kept here. Directories are never entries, so an empty subdirectory
    // leaves no trace in the manifest.
    files.emplace(relative, BundleFile{HexLower(*digest),
                                       static_cast<unsigned>(status.permissions()) & kModeBits});
  }
  if (ec) return MakeError(ErrorCode::kIo, folder.string() + ": " + ec.message());
  return files;
}

}  // namespace

// Accepts a relative '/'-separated UTF-8 path whose segments are all non-empty and neither "." nor
// "..". "a/b.txt" passes; "/a", "a//b", "a/" and "../x" fail. Control characters, DEL and
// backslashes are refused anywhere in the path.
bool IsSafeBundlePath(std::string_view path) {
  if (path.empty() || !IsValidUtf8(path)) return false;
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return false;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    // When no slash remains, slash - start is huge, and substr clamps it to take the rest of the
    // string.
    const std::string_view segment = path.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// A parse error, a non-object top level or a repeated member name is refused before any field is
// read. Members not read below are ignored.
Result<BundleManifest> ParseBundleManifest(std::string_view json) {
  bool duplicate = false;
  const Json document = Json::parse(json, DuplicateMemberCheck(&duplicate),
                                    /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return Malformed("not a JSON object");
  if (duplicate) return Malformed("a member is given twice");

  BundleManifest manifest;
  auto name = StringMember(document, "name");
  if (!name) return name.error();
  if (!IsProductName(*name)) return Malformed("bad name");
  auto version = StringMember(document, "version");
  if (!version) return version.error();
  if (!IsDecimalVersion(*version)) return Malformed("bad version \"" + *version + "\"");
  auto launch = StringMember(document, "launch");
  if (!launch) return launch.error();
  manifest.name = std::move(*name);
  manifest.version = std::move(*version);
  manifest.launch = std::move(*launch);

  const auto files = document.find("files");
  if (files == document.end() || !files->is_object()) return Malformed("\"files\" missing");
  for (const auto& [path, entry] : files->items()) {
    auto file = ParseFileEntry(path, entry);
    if (!file) return file.error();
    manifest.files.emplace(path, std::move(*file));
  }
  // The launch program must itself be a listed file, so it passes the path rule and is covered by
  // the hash and mode checks.
  if (!manifest.files.contains(manifest.launch)) {
    return Malformed("launch program \"" + manifest.launch + "\" is not listed");
  }
  return manifest;
}

// nlohmann's default object keeps keys sorted, so the text, and with it the signed bytes, depends
// only on the manifest's contents. The text is indented by two spaces and ends in a newline.
std::string SerializeBundleManifest(const BundleManifest& manifest) {
  Json files = Json::object();
  for (const auto& [path, file] : manifest.files) {
    files[path] = {{"sha256", file.sha256}, {"mode", ModeText(file.mode)}};
  }
  const Json document = {{"name", manifest.name},
                         {"version", manifest.version},
                         {"launch", manifest.launch},
                         {"files", std::move(files)}};
  return document.dump(2) + "\n";
}

// The key length is checked first, so a wrong-sized key gives an input error rather than a
// signature failure.
Result<void> VerifyManifestSignature(std::string_view manifestBytes, std::string_view signature,
                                     std::string_view publicKey) {
  if (publicKey.size() != platform::kEd25519KeySize) {
    return MakeError(ErrorCode::kInvalidInput, "public key is not 32 bytes");
  }
  if (!platform::Ed25519Verify(manifestBytes, signature, publicKey)) {
    return MakeError(ErrorCode::kSignature, "manifest signature does not verify");
  }
  return Ok();
}

// Refuses files carrying setuid, setgid or sticky bits, since ModeText would drop them and the
// manifest would understate the file's mode.
Result<BundleManifest> DescribeBundleFolder(const fs::path& folder, std::string_view name,
                                            std::string_view version, std::string_view launch) {
  auto files = ListFolder(folder);
  if (!files) return files.error();
  for (const auto& [path, file] : *files) {
    if (file.mode > kMaxMode) {
      return MakeError(ErrorCode::kRefused, "\"" + path + "\" has special mode bits");
    }
  }
  BundleManifest manifest{std::string(name), std::string(version), std::string(launch),
                          std::move(*files)};
  // The text must parse back to the same manifest, or the updater would
  // refuse what we sign.
  auto checked = ParseBundleManifest(SerializeBundleManifest(manifest));
  if (!checked) return checked.error();
  return manifest;
}

// The exact text that is signed is the text written to disk, so VerifyBundleFolder reads the
// signed bytes. The manifest is written before the signature, and because ListFolder skips both,
// signing again lists the same files.
Result<BundleManifest> SignBundleFolder(const fs::path& folder, std::string_view name,
                                        std::string_view version, std::string_view launch,
                                        std::string_view privateKey) {
  auto manifest = DescribeBundleFolder(folder, name, version, launch);
  if (!manifest) return manifest.error();
  const std::string text = SerializeBundleManifest(*manifest);
  auto signature = platform::Ed25519Sign(text, privateKey);
  if (!signature) return signature.error();
  if (auto written = WriteFile(folder / kManifestFileName, text); !written) return written.error();
  if (auto written = WriteFile(folder / kSignatureFileName, *signature); !written) {
    return written.error();
  }
  return manifest;
}

// Two passes make the match one to one. Every listed file must be present with an equal hash and
// mode, then every present file must be listed, so a missing, changed or added file fails. Each
// mismatch reports kSignature.
Result<BundleManifest> VerifyBundleFolder(const fs::path& folder, std::string_view publicKey) {
  auto text = ReadSmallFile(folder / kManifestFileName);
  if (!text) return text.error();
  auto signature = ReadSmallFile(folder / kSignatureFileName);
  if (!signature) return signature.error();
  // Only signed text reaches the parser.
  if (auto verified = VerifyManifestSignature(*text, *signature, publicKey); !verified) {
    return verified.error();
  }
  auto manifest = ParseBundleManifest(*text);
  if (!manifest) return manifest.error();

  auto present = ListFolder(folder);
  if (!present) return present.error();
  for (const auto& [path, listed] : manifest->files) {
    const auto found = present->find(path);
    if (found == present->end()) {
      return MakeError(ErrorCode::kSignature, "\"" + path + "\" is missing");
    }
    if (found->second.sha256 != listed.sha256) {
      return MakeError(ErrorCode::kSignature, "\"" + path + "\" does not match its hash");
    }
    if (found->second.mode != listed.mode) {
      return MakeError(ErrorCode::kSignature, "\"" + path + "\" has mode " +
                                                  ModeText(found->second.mode) + ", not " +
                                                  ModeText(listed.mode));
    }
  }
  for (const auto& [path, file] : *present) {
    if (!manifest->files.contains(path)) {
      return MakeError(ErrorCode::kSignature, "\"" + path + "\" is not in the manifest");
    }
  }
  return manifest;
}

}  // namespace tavrin
