// Lock files held with flock, in $XDG_RUNTIME_DIR when it names a private
// folder (ours, closed to others), else in a private per-user folder under
// /tmp. The file stays when the lock is released: removing it would race
// with a process that has just opened it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/instance_lock.h"
#include "platform/linux/instance_lock_folder.h"
#include "platform/linux/unique_fd.h"

namespace tavrin::platform {

namespace {

// The session's runtime folder is used only when it is private, as it is
// meant to be: ours, and closed to everyone else. Anyone else who can write
// there could plant the lock's name and hold it.
bool IsPrivateRuntimeFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && path.front() == '/' && stat(path.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0077) == 0;
}

// /tmp is shared with every user: the folder must be ours alone, and a name
// planted there by someone else (a link, a file, a foreign folder) is
// refused rather than used.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0077) == 0;
}

// The lock file, held with flock while it is open.
class LockedFile final : public InstanceLock {
 public:
  explicit LockedFile(UniqueFd fd) : fd_(std::move(fd)) {}
  ~LockedFile() override { flock(fd_.get(), LOCK_UN); }

 private:
  UniqueFd fd_;
};

}  // namespace

std::string InstanceLockFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
    if (IsPrivateRuntimeFolder(runtime)) return runtime;
  }
  const std::string fallback = "/tmp/tavrin-" + std::to_string(geteuid());
  return EnsurePrivateFolder(fallback) ? fallback : std::string();
}

Result<std::unique_ptr<InstanceLock>> InstanceLock::Acquire(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) {
    return MakeError(ErrorCode::kInvalidInput, "not a lock file name: " + name);
  }
  const std::string folder = InstanceLockFolder();
  if (folder.empty()) return MakeError(ErrorCode::kIo, "no private folder for lock files");
  const std::string path = folder + "/" + name;
  // Close-on-exec: a program started later must not inherit the lock.
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return MakeError(ErrorCode::kIo, "cannot open " + path + ": " + std::strerror(errno));
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    if (error == EWOULDBLOCK) return MakeError(ErrorCode::kInUse, path + " is held");
    return MakeError(ErrorCode::kIo, "cannot lock " + path + ": " + std::strerror(error));
  }
  return std::unique_ptr<InstanceLock>(std::make_unique<LockedFile>(std::move(fd)));
}

}  // namespace tavrin::platform
