// The steps every updater run shares, whatever form the new version has:
// the log, the window kept alive during long work, the download with its one
// retry, the wait for the player, the failure screen and the restart.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/instance_lock.h"
#include "platform/process_watch.h"
#include "platform/progress_window.h"
#include "update/updater_request.h"

namespace tavrin {

inline constexpr std::uint64_t kMinimumDownloadBytes = 102400;  // must be larger
inline constexpr std::chrono::milliseconds kPumpInterval{50};
inline constexpr std::chrono::milliseconds kPlayerExitWait{10000};
inline constexpr std::chrono::milliseconds kAfterPlayerExitPause{1000};
inline constexpr std::chrono::milliseconds kFailurePause{3000};
inline constexpr std::chrono::milliseconds kRestartPause{500};

void UpdaterLog(const std::string& text);

// Runs `work` on its own thread while the window stays responsive.
template <typename Work>
auto WhilePumping(platform::ProgressWindow& window, Work work) -> decltype(work()) {
  auto done = std::async(std::launch::async, std::move(work));
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    window.Pump(kPumpInterval);
  }
  return done.get();
}

// Starts the program at `path`, detached; only a program named by its full
// path, never one looked up elsewhere.
bool StartProgram(const std::string& path);

void RemoveTree(const std::filesystem::path& path);

// Folders of this target's earlier updaters that did not finish (killed, or
// the machine went down): nobody else uses them while we hold the lock.
void RemoveAbandonedWorkFolders(const std::filesystem::path& parent, const std::string& prefix);

// The folder's path without a trailing separator: its name is the last part.
std::filesystem::path FolderPath(const std::string& folder);

// One updater per target folder at a time.
Result<std::unique_ptr<platform::InstanceLock>> LockUpdateTarget(
    const std::filesystem::path& target);

// Downloads the request's URL into `path` with the updater's headers, and once
// more (showing the retry text) when the first try fails or brings
// kMinimumDownloadBytes or less.
bool DownloadWithRetry(const UpdaterRequest& request, const std::string& path,
                       std::string_view userAgent, platform::ProgressWindow& window);

// Waits, keeping the window alive, for the player to end (at most
// kPlayerExitWait), then kAfterPlayerExitPause more.
void WaitForPlayer(const UpdaterRequest& request, const platform::ProcessWatch& player,
                   platform::ProgressWindow& window);

// Nothing was replaced: the failure text in the error colour, a pause, and
// the old player started again.
void ShowFailureAndRestart(const UpdaterRequest& request, platform::ProgressWindow& window);

}  // namespace tavrin
