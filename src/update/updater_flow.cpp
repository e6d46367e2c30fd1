#include "update/updater_flow.h"

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include "common/codecs.h"
#include "platform/archive_unpack.h"
#include "platform/crypto.h"
#include "platform/display.h"
#include "platform/file_download.h"
#include "platform/folder_swap.h"
#include "platform/instance_lock.h"
#include "platform/process_launch.h"
#include "platform/process_watch.h"
#include "platform/progress_window.h"
#include "update/download_url.h"
#include "update/in_place_replacement.h"
#include "update/update_verification.h"

namespace tavrin {

namespace {

namespace fs = std::filesystem;

constexpr char kWorkFolderInfix[] = ".update-";
constexpr char kInstallerFolderInfix[] = ".installer-";
constexpr char kDownloadName[] = "download.tar.gz";
constexpr char kUnpackedName[] = "unpacked";
constexpr char kPreviousName[] = "previous";

void Log(const std::string& text) {
  std::fprintf(stderr, "tavrin-updater: %s\n", text.c_str());
  std::fflush(stderr);
}

// Runs `work` on its own thread while the window stays responsive.
template <typename Work>
auto WhilePumping(platform::ProgressWindow& window, Work work) -> decltype(work()) {
  auto done = std::async(std::launch::async, std::move(work));
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    window.Pump(kPumpInterval);
  }
  return done.get();
}

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool StartProgram(const std::string& path) {
  // Only a program named by its full path: never one looked up elsewhere.
  if (!fs::path(path).is_absolute() || !IsRegularFile(path)) return false;
  const bool started = platform::LaunchDetached({path});
  Log((started ? "started " : "cannot start ") + path);
  return started;
}

void RemoveTree(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) Log("cannot remove " + path.string() + ": " + error.message());
}

// Folders of this target's earlier updaters that did not finish (killed, or
// the machine went down): nobody else uses them while we hold the lock.
void RemoveAbandonedWorkFolders(const fs::path& parent, const std::string& prefix) {
  std::error_code error;
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && it->is_directory(error) && !it->is_symlink(error)) {
      Log("removing the leftovers of an earlier update: " + name);
      RemoveTree(it->path());
    }
  }
}

bool Download(const UpdaterRequest& request, const std::string& path,
              platform::ProgressWindow& window) {
  platform::FileDownloadRequest download;
  download.url = request.url;
  download.userAgent = kUpdaterUserAgent;
  download.headers = {{"Cache-Control", "no-cache, no-store, must-revalidate"},
                      {"Pragma", "no-cache"},
                      {"Expires", "0"}};
  const auto written =
      WhilePumping(window, [&] { return platform::DownloadToFile(download, path); });
  if (!written) {
    Log("download failed: " + written.error().message);
    return false;
  }
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || size <= kMinimumDownloadBytes) {
    Log("download too small: " + std::to_string(error ? 0 : size) + " bytes");
    return false;
  }
  Log("downloaded " + std::to_string(size) + " bytes");
  return true;
}

// The unpacked bundle: the archive's single top folder, or the unpacked
// files themselves when they are not in one.
Result<fs::path> Unpack(const fs::path& archive, const fs::path& into) {
  std::error_code error;
  fs::create_directory(into, error);
  if (error) return MakeError(ErrorCode::kIo, "cannot create " + into.string());
  if (auto unpacked = platform::UnpackTarGz(archive.string(), into.string()); !unpacked) {
    return unpacked.error();
  }
  std::optional<fs::path> only;
  int entries = 0;
  for (fs::directory_iterator it(into, error), end; !error && it != end; it.increment(error)) {
    ++entries;
    only = it->path();
  }
  if (error) return MakeError(ErrorCode::kIo, "cannot list " + into.string());
  if (entries == 1 && fs::is_directory(fs::symlink_status(*only))) return *only;
  return into;
}

// The folder's path without a trailing '/': its name is the last part.
fs::path FolderPath(const std::string& folder) {
  fs::path path = fs::path(folder).lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// One updater per target folder at a time.
Result<std::unique_ptr<platform::InstanceLock>> LockTarget(const fs::path& target) {
  const std::string name =
      "tavrin-updater-" + HexLower(platform::Sha256(target.string())).substr(0, 32) + ".lock";
  return platform::InstanceLock::Acquire(name);
}

class UpdaterRun {
 public:
  UpdaterRun(const UpdaterRequest& request, std::string_view publicKey, bool locked)
      : request_(request),
        publicKey_(publicKey),
        locked_(locked),
        target_(FolderPath(request.targetFolder)),
        player_(request.pid),
        window_(request.title, request.downloading) {}

  int Run();

 private:
  int Fail();
  int StartInstaller(const fs::path& work, const fs::path& staged, const BundleManifest& manifest);
  int Replace(const fs::path& work, const fs::path& staged, const BundleManifest& manifest);
  std::string WorkPrefix(const char* infix) const {
    return "." + target_.filename().string() + infix;
  }

  const UpdaterRequest& request_;
  std::string_view publicKey_;
  bool locked_;  // only then are leftovers of other runs known to be abandoned
  fs::path target_;
  platform::ProcessWatch player_;  // opened first: the id cannot be reused under us
  platform::ProgressWindow window_;
};

// The download, its size or its verification failed: nothing was replaced.
int UpdaterRun::Fail() {
  window_.HideProgressBar();
  window_.MarkStatusAsError();
  window_.SetStatus(request_.failed);
  window_.Pump(kFailurePause);
  window_.Close();
  StartOldPlayer(request_);
  return 1;
}

int UpdaterRun::Run() {
  if (!IsSafeDownloadUrl(request_.url) || !target_.is_absolute()) {
    Log("refused: the download must be https and the folder absolute");
    return Fail();
  }
  const fs::path parent = target_.parent_path();
  if (locked_) RemoveAbandonedWorkFolders(parent, WorkPrefix(kWorkFolderInfix));
  auto created = platform::CreatePrivateFolder(parent.string(), WorkPrefix(kWorkFolderInfix));
  if (!created) {
    Log(created.error().message);
    return Fail();
  }
  const fs::path work = *created;
  const fs::path archive = work / kDownloadName;

  Log("downloading " + request_.url);
  bool downloaded = Download(request_, archive.string(), window_);
  if (!downloaded) {
    window_.SetStatus(request_.retrying);
    window_.Pump(std::chrono::milliseconds(0));
    Log("retrying the download");
    downloaded = Download(request_, archive.string(), window_);
  }

  Result<fs::path> staged = MakeError(ErrorCode::kCancelled, "not downloaded");
  Result<VerifiedDownload> verified = MakeError(ErrorCode::kCancelled, "not downloaded");
  if (downloaded) {
    WhilePumping(window_, [&] {
      staged = Unpack(archive, work / kUnpackedName);
      if (staged) verified = VerifyDownloadedBundle(target_, *staged, publicKey_);
      return 0;
    });
    if (!staged) Log("cannot unpack the download: " + staged.error().message);
    if (staged && !verified) Log(verified.error().message);
  }
  if (!downloaded || !staged || !verified) {
    RemoveTree(work);
    return Fail();
  }
  if (verified->isInstaller) return StartInstaller(work, *staged, verified->manifest);
  return Replace(work, *staged, verified->manifest);
}

int UpdaterRun::StartInstaller(const fs::path& work, const fs::path& staged,
                               const BundleManifest& manifest) {
  window_.SetStatus(request_.installing);
  window_.Pump(std::chrono::milliseconds(0));
  // The installer runs from its folder after we are gone: the folder leaves
  // the names our leftovers are cleaned up under.
  const fs::path kept =
      work.parent_path() / (WorkPrefix(kInstallerFolderInfix) +
                            work.filename().string().substr(WorkPrefix(kWorkFolderInfix).size()));
  const bool moved = platform::RenameWithoutReplacing(work.string(), kept.string()).ok();
  const fs::path folder = moved ? kept : work;
  const fs::path program = folder / staged.lexically_relative(work) / manifest.launch;
  Log("starting the installer " + manifest.name + " " + manifest.version);
  if (StartProgram(program.string())) {
    window_.Close();
    return 0;
  }
  window_.SetStatus(request_.failed);
  StartOldPlayer(request_);
  window_.Close();
  RemoveTree(folder);
  return 1;
}

int UpdaterRun::Replace(const fs::path& work, const fs::path& staged,
                        const BundleManifest& manifest) {
  window_.SetStatus(request_.installing);
  window_.Pump(std::chrono::milliseconds(0));
  if (request_.pid > 0) {
    const auto deadline = std::chrono::steady_clock::now() + kPlayerExitWait;
    while (player_.Running() && std::chrono::steady_clock::now() < deadline) {
      window_.Pump(kPumpInterval);
    }
  }
  window_.Pump(kAfterPlayerExitPause);

  // The new folder takes the installed folder's permissions.
  std::error_code error;
  const auto permissions = fs::status(target_, error).permissions();
  if (!error) fs::permissions(staged, permissions, fs::perm_options::replace, error);

  ReplacementHooks hooks;
  hooks.pause = [this](std::chrono::milliseconds pause) { window_.Pump(pause); };
  hooks.playerRunning = [this] { return player_.Running(); };
  hooks.attemptFailed = [](int attempt, const Error& failure) {
    Log("replacement attempt " + std::to_string(attempt) + " failed: " + failure.message);
  };
  const auto replaced = ReplaceFolder(target_.string(), staged.string(), hooks);
  if (!replaced) {
    window_.HideProgressBar();
    window_.SetStatus(request_.failed);
    window_.Pump(kFailurePause);
    StartOldPlayer(request_);
    RemoveTree(work);
    window_.Close();
    return 1;
  }
  Log("installed " + manifest.name + " " + manifest.version);

  // The previous bundle leaves the backup name at once and is removed with
  // the rest of our files once the new player runs.
  if (*replaced == BackupPathOf(target_.string()) &&
      !platform::RenameWithoutReplacing(*replaced, (work / kPreviousName).string())) {
    RemoveTree(*replaced);
  }
  window_.Pump(kRestartPause);
  StartProgram((target_ / manifest.launch).string());
  window_.Pump(kRestartPause);
  window_.Close();
  RemoveTree(work);
  return 0;
}

}  // namespace

void StartOldPlayer(const UpdaterRequest& request) {
  StartProgram(request.executable);
}

int RunUpdater(const UpdaterRequest& request, std::string_view publicKey) {
  const Result<std::unique_ptr<platform::InstanceLock>> lock =
      LockTarget(FolderPath(request.targetFolder));
  if (!lock && lock.error().code == ErrorCode::kInUse) {
    // That updater ends by starting a player; a second one would only race it.
    Log("another update of " + request.targetFolder + " is running");
    return 1;
  }
  if (!lock) Log("cannot take the update lock; going on without it");
  // Without a display the update still runs, only without its window.
  platform::OpenGraphicalSession();
  UpdaterRun run(request, publicKey, lock.ok());
  return run.Run();
}

}  // namespace tavrin
