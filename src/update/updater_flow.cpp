/*
 * Runs one update of the installed bundle from start to end. RunUpdater takes the per-target lock,
 * opens the graphical session and hands an UpdaterRun to Run. Run creates a private work folder
 * beside the target and downloads the archive into it. It then unpacks and verifies the archive on
 * a worker thread while the window is pumped. Finally it either starts an installer or swaps
 * folders through ReplaceFolder. Failures inside the run start the old player again, and the work
 * folder is removed unless an installer was started from it.
 */
#include "update/updater_flow.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/archive_unpack.h"
#include "platform/display.h"
#include "platform/folder_swap.h"
#include "update/download_url.h"
#include "update/in_place_replacement.h"
#include "update/update_verification.h"
#include "update/updater_steps.h"

namespace tavrin {

namespace {

namespace fs = std::filesystem;

// Work folders are named "." plus the target's folder name plus an infix, so this target's
// leftovers can be found by prefix. The installer infix differs, so a kept installer folder never
// matches the work prefix.
constexpr char kWorkFolderInfix[] = ".update-";
constexpr char kInstallerFolderInfix[] = ".installer-";
constexpr char kDownloadName[] = "download.tar.gz";
constexpr char kUnpackedName[] = "unpacked";
constexpr char kPreviousName[] = "previous";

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
  // Counts the entries and remembers the last one seen. When the count is one, the remembered
  // entry is the only entry.
  for (fs::directory_iterator it(into, error), end; !error && it != end; it.increment(error)) {
    ++entries;
    only = it->path();
  }
  if (error) return MakeError(ErrorCode::kIo, "cannot list " + into.string());
  // A single entry that is a real directory, not a symlink to one, becomes the bundle root. For
  // example, an archive holding only "player-2/" gives into/player-2, while two top-level entries
  // give into itself.
  if (entries == 1 && fs::is_directory(fs::symlink_status(*only))) return *only;
  return into;
}

// Holds one run's state. request_ and publicKey_ are borrowed from RunUpdater's arguments, which
// outlive the run.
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
  // For example, a target of /opt/player gives the work prefix ".player.update-".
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
  ShowFailureAndRestart(request_, window_);
  return 1;
}

int UpdaterRun::Run() {
  // Checked before anything is created, so a refused request leaves no folder behind.
  if (!IsSafeDownloadUrl(request_.url) || !target_.is_absolute()) {
    UpdaterLog("refused: the download must be https and the folder absolute");
    return Fail();
  }
  const fs::path parent = target_.parent_path();
  // Done only while holding the lock; without it, another updater's live work folder would match
  // the same prefix.
  if (locked_) RemoveAbandonedWorkFolders(parent, WorkPrefix(kWorkFolderInfix));
  auto created = platform::CreatePrivateFolder(parent.string(), WorkPrefix(kWorkFolderInfix));
  if (!created) {
    UpdaterLog(created.error().message);
    return Fail();
  }
  const fs::path work = *created;
  const fs::path archive = work / kDownloadName;

  const bool downloaded = DownloadWithRetry(request_, archive.string(), kUpdaterUserAgent, window_);

  // Both results start as errors so that the single check below also covers a failed download,
  // where neither is assigned.
  Result<fs::path> staged = MakeError(ErrorCode::kCancelled, "not downloaded");
  Result<VerifiedDownload> verified = MakeError(ErrorCode::kCancelled, "not downloaded");
  if (downloaded) {
    // Unpacking and verification run on a worker thread. The lambda returns 0 only because
    // WhilePumping passes the work's result through.
    WhilePumping(window_, [&] {
      staged = Unpack(archive, work / kUnpackedName);
      // Verification runs only when unpacking succeeded, so verified stays an error whenever
      // staged is one.
      if (staged) verified = VerifyDownloadedBundle(target_, *staged, publicKey_);
      return 0;
    });
    if (!staged) UpdaterLog("cannot unpack the download: " + staged.error().message);
    if (staged && !verified) UpdaterLog(verified.error().message);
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
  // The kept name replaces the work prefix with the installer prefix and keeps the rest of the
  // work folder's name. For example, ".player.update-abc" becomes ".player.installer-abc".
  const bool moved = platform::RenameWithoutReplacing(work.string(), kept.string()).ok();
  // When the rename fails, the installer runs from the work folder under its old name.
  const fs::path folder = moved ? kept : work;
  // The staged folder's path relative to work carries over into the renamed folder, so
  // unpacked/player-2 is found under the new name.
  const fs::path program = folder / staged.lexically_relative(work) / manifest.launch;
  UpdaterLog("starting the installer " + manifest.name + " " + manifest.version);
  // On success the folder is kept, because the installer is still running from it.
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
  // The player should have exited before its folder is swapped. WaitForPlayer gives up after
  // kPlayerExitWait, and the swap is attempted either way.
  WaitForPlayer(request_, player_, window_);

  // The new folder takes the installed folder's permissions.
  std::error_code error;
  // Copying the permissions is best effort: a failure to read them or apply them is ignored.
  const auto permissions = fs::status(target_, error).permissions();
  if (!error) fs::permissions(staged, permissions, fs::perm_options::replace, error);

  ReplacementHooks hooks;
  // ReplacementHooks gives ReplaceFolder a way to pause while keeping the window alive, to ask
  // whether the player still runs, and to log each failed attempt by its number.
  hooks.pause = [this](std::chrono::milliseconds pause) { window_.Pump(pause); };
  hooks.playerRunning = [this] { return player_.Running(); };
  hooks.attemptFailed = [](int attempt, const Error& failure) {
    UpdaterLog("replacement attempt " + std::to_string(attempt) + " failed: " + failure.message);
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
  UpdaterLog("installed " + manifest.name + " " + manifest.version);

  // The previous bundle leaves the backup name at once and is removed with
  // the rest of our files once the new player runs.
  if (*replaced == BackupPathOf(target_.string()) &&
      !platform::RenameWithoutReplacing(*replaced, (work / kPreviousName).string())) {
    // When the old bundle sits at the backup name and cannot be moved into the work folder, it is
    // removed at once.
    RemoveTree(*replaced);
  }
  window_.Pump(kRestartPause);
  // The new player is started from the target folder using the new manifest's launch path, with a
  // kRestartPause before and after.
  StartProgram((target_ / manifest.launch).string());
  window_.Pump(kRestartPause);
  window_.Close();
  // Removing work also removes "previous", where the old bundle was moved.
  RemoveTree(work);
  return 0;
}

}  // namespace

void StartOldPlayer(const UpdaterRequest& request) {
  StartProgram(request.executable);
}

int RunUpdater(const UpdaterRequest& request, std::string_view publicKey) {
  const Result<std::unique_ptr<platform::InstanceLock>> lock =
      LockUpdateTarget(FolderPath(request.targetFolder));
  // Only kInUse means another updater holds the lock. Any other failure lets the run go on, but it
  // then skips removing leftovers.
  if (!lock && lock.error().code == ErrorCode::kInUse) {
    // That updater ends by starting a player; a second one would only race it.
    UpdaterLog("another update of " + request.targetFolder + " is running");
    return 1;
  }
  if (!lock) UpdaterLog("cannot take the update lock; going on without it");
  // Without a display the update still runs, only without its window.
  platform::OpenGraphicalSession();
  // lock is local to this function, so it stays held until run.Run() returns.
  UpdaterRun run(request, publicKey, lock.ok());
  return run.Run();
}

}  // namespace tavrin
