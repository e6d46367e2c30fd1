/*
 * Derives a host's data folder below the user's data home, with numbered recovery siblings for
 * later start-up attempts. It creates a folder and proves it can take a file, reporting the
 * failing stage. It then locks the folder with flock so that only one host uses it. The
 * AttemptFolders token is fixed at construction, so every attempt of one start-up shares it.
 */
#include "platform/linux/web_view_data_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/web_view.h"

namespace tavrin::platform::WebView::webkit {

namespace {

// The installed engine is the only runtime there is.
constexpr char kFolderSuffix[] = "_Evergreen_Env5";
constexpr char kWriteTestName[] = ".mivora_write_test";
constexpr char kLockName[] = "tavrin.lock";

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share. Read on
// every call: GLib's own copy is fixed at its first use.
std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return std::string(g_get_home_dir()) + "/.local/share";
}

}  // namespace

// With XDG_DATA_HOME=/d and suffix "App", the result is "/d/App_Evergreen_Env5".
std::string BaseDataFolder(const std::string& userDataSuffix) {
  return DataHome() + "/" + userDataSuffix + kFolderSuffix;
}

// The token is the pid and the monotonic time in milliseconds: pid 4321 at 7,500,000 µs gives
// "4321_7500".
AttemptFolders::AttemptFolders(std::string base)
    : base_(std::move(base)),
      token_(std::to_string(getpid()) + "_" + std::to_string(g_get_monotonic_time() / 1000)) {}

std::string AttemptFolders::ForAttempt(int attempt) const {
  if (attempt == 0) return base_;
  // With that token, attempt 2 is base + "_Recovery_4321_7500_2".
  return base_ + "_Recovery_" + token_ + "_" + std::to_string(attempt);
}

// stage is set before each step, so on failure it names the step that failed; on success it is
// left at the last stage.
std::int32_t PrepareDataFolder(const std::string& folder, const char*& stage) {
  stage = "CreateUserDataFolder";
  // An existing folder counts as success; only new folders get mode 0700.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return FailureFromErrno(errno);
  stage = "UserDataFolderWriteTest";
  const std::string probe = folder + "/" + kWriteTestName;
  if (!platform::UniqueFd(open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))) {
    return FailureFromErrno(errno);
  }
  // The probe is removed again; a leftover one is simply truncated by the next test.
  unlink(probe.c_str());
  return 0;
}

std::int32_t FolderLock::Acquire(const std::string& folder) {
  // Dropping any earlier lock first means a repeated Acquire never holds two folders.
  Release();
  const std::string path = folder + "/" + kLockName;
  fd_.reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd_) return FailureFromErrno(errno);
  // LOCK_NB makes a held folder fail at once with EWOULDBLOCK instead of waiting. Each Acquire
  // opens its own descriptor, so a second lock on the same folder fails even inside one process.
  if (flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    // errno is saved because Release closes the descriptor, and close may overwrite it.
    const int error = errno;
    Release();
    return FailureFromErrno(error);
  }
  return 0;
}

}  // namespace tavrin::platform::WebView::webkit
