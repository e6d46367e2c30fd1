/*
 * Unpacks a gzip-compressed tar archive into an existing folder, touching the file system only
 * through descriptors relative to that folder. Each header is checked first: its name must split
 * into safe parts, links and anything but files and folders are refused, and entries are counted
 * against a cap. Parent folders are opened one part at a time without following links, and each
 * file is created exclusively and filled while a running byte total is checked. Content problems
 * come back as kInvalidInput, file-system failures as kIo.
 */
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/archive_unpack.h"
#include "platform/linux/unique_fd.h"
#include "platform/unique_handle.h"

namespace tavrin::platform {

namespace {

Error Refused(const std::string& name, const char* why) {
  return MakeError(ErrorCode::kInvalidInput, "archive entry \"" + name + "\": " + why);
}

Error Io(const std::string& name, int error) {
  return MakeError(ErrorCode::kIo, "cannot unpack \"" + name + "\": " + std::strerror(error));
}

// The parts of a relative name; empty when the name is unsafe. A trailing
// '/' (folders) is allowed.
std::vector<std::string> SafeParts(std::string_view name) {
  std::vector<std::string> parts;
  if (name.empty() || name.front() == '/') return {};
  while (!name.empty()) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    // Examples: "a/b/" gives a and b, since the trailing slash leaves an empty remainder that ends
    // the loop; "a//b", "a/./b" and "../x" give nothing and so are refused.
    if (part.empty() || part == "." || part == "..") return {};
    parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

// Opens (creating as needed) the folder made of the first `count` parts,
// never following a link.
Result<UniqueFd> OpenFolder(int root, const std::vector<std::string>& parts, std::size_t count,
                            const std::string& name) {
  // A duplicate, so that releasing current never closes the caller's root; with count 0 this
  // duplicate is the result.
  UniqueFd current(dup(root));
  if (current.get() < 0) return Io(name, errno);
  for (std::size_t i = 0; i < count; ++i) {
    // An existing entry is accepted, letting several entries share a folder; whether it is really
    // a folder is settled by the open below.
    if (mkdirat(current.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      return Io(name, errno);
    }
    UniqueFd next(
        openat(current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // O_NOFOLLOW makes a link in the destination fail with ELOOP and a plain file fails with
    // ENOTDIR; both count as not a folder.
    if (next.get() < 0)
      return errno == ENOTDIR || errno == ELOOP ? Refused(name, "not a folder") : Io(name, errno);
    current = std::move(next);
  }
  return current;
}

Result<void> WriteFile(archive* reader, int folder, const std::string& leaf, mode_t mode,
                       const std::string& name, std::uint64_t& total, std::uint64_t maxTotal) {
  UniqueFd file(
      openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // O_EXCL makes a name already present, from an earlier entry or beforehand, fail with EEXIST, so
  // nothing is overwritten; the file stays owner-only until its contents are in.
  if (file.get() < 0) {
    return errno == EEXIST ? Refused(name, "appears twice") : Io(name, errno);
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const la_ssize_t n = archive_read_data(reader, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      return MakeError(ErrorCode::kInvalidInput,
                       "archive entry \"" + name + "\": " + archive_error_string(reader));
    }
    // Counted before writing, so the chunk that crosses maxTotal never reaches disk; total runs
    // across all entries.
    total += static_cast<std::uint64_t>(n);
    if (total > maxTotal) return Refused(name, "the archive unpacks to more than allowed");
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(n)) {
      const ssize_t w = write(file.get(), buffer.data() + done, static_cast<std::size_t>(n) - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Io(name, w < 0 ? errno : EIO);
      done += static_cast<std::size_t>(w);
    }
  }
  // Only the permission bits are kept, so setuid, setgid and sticky bits are dropped.
  if (fchmod(file.get(), mode & 0777) != 0) return Io(name, errno);
  return Ok();
}

}  // namespace

Result<void> UnpackTarGz(const std::string& archivePath, const std::string& destination,
                         const UnpackLimits& limits) {
  UniqueFd root(open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.get() < 0) return Io(destination, errno);
  UniquePtr<archive, archive_read_free> reader(archive_read_new());
  if (!reader) return MakeError(ErrorCode::kInternal, "cannot create an archive reader");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK) {
    return MakeError(ErrorCode::kInvalidInput,
                     "not a readable archive: " + std::string(archive_error_string(reader.get())));
  }
  std::uint64_t entries = 0;
  std::uint64_t total = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) {
      return MakeError(ErrorCode::kInvalidInput,
                       "damaged archive: " + std::string(archive_error_string(reader.get())));
    }
    if (++entries > limits.maxEntries) {
      return MakeError(ErrorCode::kInvalidInput, "the archive has too many entries");
    }
    const char* raw = archive_entry_pathname_utf8(entry);
    if (raw == nullptr) raw = archive_entry_pathname(entry);
    std::string_view relative = raw != nullptr ? raw : "";
    // Archives made from inside their folder name every entry "./...".
    while (relative.starts_with("./")) relative.remove_prefix(2);
    const std::string name(relative);
    // A name made only of "./" prefixes, such as "./", means the destination itself and is
    // skipped; a missing or empty name falls through and is refused as unsafe.
    if (name.empty() && raw != nullptr && raw[0] != '\0') continue;
    const std::vector<std::string> parts = SafeParts(name);
    if (parts.empty()) return Refused(name, "unsafe name");
    if (archive_entry_hardlink(entry) != nullptr) return Refused(name, "a link");

    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) {
      auto folder = OpenFolder(root.get(), parts, parts.size(), name);
      if (!folder) return folder.error();
      continue;
    }
    if (type != AE_IFREG) return Refused(name, "neither a file nor a folder");
    if (name.back() == '/') return Refused(name, "unsafe name");
    // parts is non-empty here, so for "a/b/f" folders a and b are opened and f is written into b.
    auto folder = OpenFolder(root.get(), parts, parts.size() - 1, name);
    if (!folder) return folder.error();
    const auto mode = static_cast<mode_t>(archive_entry_perm(entry));
    if (auto written = WriteFile(reader.get(), folder->get(), parts.back(), mode, name, total,
                                 limits.maxTotalBytes);
        !written) {
      return written.error();
    }
  }
  return Ok();
}

}  // namespace tavrin::platform
