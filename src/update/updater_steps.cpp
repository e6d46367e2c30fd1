/*
 * Helpers shared by every updater run: logging to stderr, starting a program by its absolute path,
 * removing folders, the per-target lock, downloading with one retry, and waits that keep the
 * progress window alive. Paths arrive as UTF-8 strings and are converted with PathFromUtf8 before
 * the filesystem is touched. These helpers log their failures instead of throwing. Only
 * DownloadWithRetry and StartProgram report success, as a bool.
 */
#include "update/updater_steps.h"

#include <cstdio>

#include "common/codecs.h"
#include "common/utf8_path.h"
#include "platform/crypto.h"
#include "platform/file_download.h"
#include "platform/process_launch.h"

namespace tavrin {

namespace {

namespace fs = std::filesystem;

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  // Any filesystem error counts as not a regular file.
  return fs::is_regular_file(PathFromUtf8(path), error);
}

bool Download(const UpdaterRequest& request, const std::string& path, std::string_view userAgent,
              platform::ProgressWindow& window) {
  platform::FileDownloadRequest download;
  download.url = request.url;
  download.userAgent = std::string(userAgent);
  // Asks every cache along the way for a fresh copy rather than a stored one.
  download.headers = {{"Cache-Control", "no-cache, no-store, must-revalidate"},
                      {"Pragma", "no-cache"},
                      {"Expires", "0"}};
  // The transfer runs on a worker thread, so the window keeps pumping meanwhile.
  const auto written =
      WhilePumping(window, [&] { return platform::DownloadToFile(download, path); });
  if (!written) {
    UpdaterLog("download failed: " + written.error().message);
    return false;
  }
  std::error_code error;
  const auto size = fs::file_size(PathFromUtf8(path), error);
  // A file of exactly kMinimumDownloadBytes also fails. A size that cannot be read is logged as 0.
  if (error || size <= kMinimumDownloadBytes) {
    UpdaterLog("download too small: " + std::to_string(error ? 0 : size) + " bytes");
    return false;
  }
  UpdaterLog("downloaded " + std::to_string(size) + " bytes");
  return true;
}

}  // namespace

void UpdaterLog(const std::string& text) {
  std::fprintf(stderr, "tavrin-updater: %s\n", text.c_str());
  // Flushed at once so each line reaches stderr even if the process ends right after.
  std::fflush(stderr);
}

bool StartProgram(const std::string& path) {
  // A relative path, or one that is not a regular file, is refused without a log line.
  if (!PathFromUtf8(path).is_absolute() || !IsRegularFile(path)) return false;
  const bool started = platform::LaunchDetached({path});
  UpdaterLog((started ? "started " : "cannot start ") + path);
  return started;
}

void RemoveTree(const fs::path& path) {
  std::error_code error;
  // Errors are logged, not returned. remove_all treats a missing path as nothing to remove.
  fs::remove_all(path, error);
  if (error) UpdaterLog("cannot remove " + Utf8FromPath(path) + ": " + error.message());
}

void RemoveAbandonedWorkFolders(const fs::path& parent, const std::string& prefix) {
  std::error_code error;
  // Failing to list the folder, or to advance to the next entry, ends the loop.
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
    const std::string name = Utf8FromPath(it->path().filename());
    // Only directories matching the prefix are removed. A symlink named like one is skipped, so
    // removal never follows it.
    if (name.starts_with(prefix) && it->is_directory(error) && !it->is_symlink(error)) {
      UpdaterLog("removing the leftovers of an earlier update: " + name);
      RemoveTree(it->path());
    }
  }
}

fs::path FolderPath(const std::string& folder) {
  fs::path path = PathFromUtf8(folder).lexically_normal();
  // For example, "/opt/player/" has an empty filename and becomes "/opt/player". The root "/" has
  // no relative path and stays as it is.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

Result<std::unique_ptr<platform::InstanceLock>> LockUpdateTarget(const fs::path& target) {
  // The lock name uses the first 32 hex digits of the SHA-256 of the UTF-8 path, so every target
  // gets a name of the same length.
  const std::string name =
      "tavrin-updater-" + HexLower(platform::Sha256(Utf8FromPath(target))).substr(0, 32) + ".lock";
  return platform::InstanceLock::Acquire(name);
}

bool DownloadWithRetry(const UpdaterRequest& request, const std::string& path,
                       std::string_view userAgent, platform::ProgressWindow& window) {
  UpdaterLog("downloading " + request.url);
  if (Download(request, path, userAgent, window)) return true;
  // The second try reuses the same file path and returns its outcome as is.
  window.SetStatus(request.retrying);
  window.Pump(std::chrono::milliseconds(0));
  UpdaterLog("retrying the download");
  return Download(request, path, userAgent, window);
}

void WaitForPlayer(const UpdaterRequest& request, const platform::ProcessWatch& player,
                   platform::ProgressWindow& window) {
  // With a pid of 0 there is no player to wait for; only the closing pause remains.
  if (request.pid > 0) {
    const auto deadline = std::chrono::steady_clock::now() + kPlayerExitWait;
    // Ends as soon as the player has exited or the deadline passes, whichever comes first.
    while (player.Running() && std::chrono::steady_clock::now() < deadline) {
      window.Pump(kPumpInterval);
    }
  }
  window.Pump(kAfterPlayerExitPause);
}

void ShowFailureAndRestart(const UpdaterRequest& request, platform::ProgressWindow& window) {
  window.HideProgressBar();
  window.MarkStatusAsError();
  window.SetStatus(request.failed);
  window.Pump(kFailurePause);
  window.Close();
  StartProgram(request.executable);
}

}  // namespace tavrin
