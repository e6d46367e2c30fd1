/*
 * Swaps, renames, copies and creates files and folders by path, for an updater that holds a lock
 * over these names. Each step is a single system call where the file system allows it. ErrnoError
 * marks a missing path as kNotFound and any other failure as kIo, and ExchangePaths gives
 * kUnavailable where the file system lacks the renameat2 flag.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/folder_swap.h"

namespace tavrin::platform {

namespace {

Error ErrnoError(const char* what, const std::string& path, int error) {
  const ErrorCode code = error == ENOENT ? ErrorCode::kNotFound : ErrorCode::kIo;
  return MakeError(code, std::string(what) + " " + path + ": " + std::strerror(error));
}

// Text before the last slash: "a" gives ".", "/a" gives "/", "/x/y" gives "/x".
std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Result<void> ExchangePaths(const std::string& first, const std::string& second) {
  // RENAME_EXCHANGE swaps both names atomically, so both must already exist.
  if (renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
    return Ok();
  }
  const int error = errno;
  if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
    return MakeError(ErrorCode::kUnavailable,
                     "the file system cannot swap " + first + " and " + second + " in one step");
  }
  return ErrnoError("cannot swap", first + " and " + second, error);
}

Result<void> RenameWithoutReplacing(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE fails with EEXIST when to exists, in the same step as the rename.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Ok();
  int error = errno;
  if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
    // A file system without the flag: check, then rename. Nothing else
    // writes these names while the updater holds its lock.
    if (access(to.c_str(), F_OK) == 0) return ErrnoError("cannot rename to", to, EEXIST);
    if (rename(from.c_str(), to.c_str()) == 0) return Ok();
    error = errno;
  }
  return ErrnoError("cannot rename", from + " to " + to, error);
}

Result<void> CopyWithoutReplacing(const std::string& from, const std::string& to) {
  std::error_code error;
  // copy_options::none fails when `to` exists.
  if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error)) {
    return Ok();
  }
  return ErrnoError("cannot copy", from + " to " + to, error.value());
}

// rename replaces an existing to atomically; both paths must be on one file system.
Result<void> ReplaceFileInOneStep(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return Ok();
  return ErrnoError("cannot replace", to + " with " + from, errno);
}

// Renaming or replacing the folder needs write access to it and to the folder that holds it.
bool CanReplaceFolder(const std::string& folder) {
  // access() also reports a read-only mount, which root's rights do not lift.
  return access(folder.c_str(), W_OK) == 0 && access(ParentOf(folder).c_str(), W_OK) == 0;
}

Result<std::string> CreatePrivateFolder(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so the pattern goes into a writable, terminated buffer;
  // the folder it creates is private to its owner.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    return ErrnoError("cannot create a folder in", parent, errno);
  }
  return std::string(buffer.data());
}

}  // namespace tavrin::platform
