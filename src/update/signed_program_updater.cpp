#include "update/signed_program_updater.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/utf8_path.h"
#include "platform/code_signature.h"
#include "platform/display.h"
#include "platform/folder_swap.h"
#include "update/download_url.h"
#include "update/program_replacement.h"
#include "update/signed_download.h"
#include "update/updater_steps.h"

namespace tavrin {

namespace {

namespace fs = std::filesystem;

constexpr char kWorkFolderInfix[] = ".update-";
constexpr char kInstallerFolderInfix[] = ".installer-";
// The download keeps a program's name: it may be started as an installer.
constexpr char kDownloadName[] = "download.exe";

SignedProgram CheckProgram(const std::string& path) {
  return {platform::VerifyCodeSignature(path), platform::OriginalFileName(path)};
}

// Test builds only: the updater ends itself at once at the named step, as a
// crash or a power cut would.
void StopHereForTests([[maybe_unused]] const char* step) {
#ifdef TAVRIN_UPDATER_TEST_STOPS
  if (const char* stop = std::getenv("TAVRIN_UPDATER_TEST_STOP");
      stop && std::string(stop) == step) {
    UpdaterLog(std::string("stopping at ") + step + " (test build)");
    std::_Exit(86);
  }
#endif
}

class SignedProgramRun {
 public:
  SignedProgramRun(const UpdaterRequest& request, bool locked)
      : request_(request),
        locked_(locked),
        folder_(FolderPath(request.targetFolder)),
        player_(request.pid),
        window_(request.title, request.downloading) {}

  int Run();

 private:
  int Fail() {
    ShowFailureAndRestart(request_, window_);
    return 1;
  }
  int StartInstaller(const fs::path& work);
  int Replace(const fs::path& work);
  std::string WorkPrefix(const char* infix) const {
    return "." + Utf8FromPath(folder_.filename()) + infix;
  }

  const UpdaterRequest& request_;
  bool locked_;  // only then are leftovers of other runs known to be abandoned
  fs::path folder_;
  platform::ProcessWatch player_;  // opened first: the id cannot be reused under us
  platform::ProgressWindow window_;
};

int SignedProgramRun::Run() {
  const fs::path program = PathFromUtf8(request_.executable);
  if (!IsSafeDownloadUrl(request_.url) || !folder_.is_absolute() || !program.is_absolute()) {
    UpdaterLog("refused: the download must be https and the paths absolute");
    return Fail();
  }
  // The work folder lies beside the player's folder, on its volume, so that
  // the download takes the program's place by a rename.
  const fs::path parent = folder_.parent_path();
  if (locked_) RemoveAbandonedWorkFolders(parent, WorkPrefix(kWorkFolderInfix));
  auto created = platform::CreatePrivateFolder(Utf8FromPath(parent), WorkPrefix(kWorkFolderInfix));
  if (!created) {
    UpdaterLog(created.error().message);
    return Fail();
  }
  const fs::path work = PathFromUtf8(*created);
  const fs::path download = work / kDownloadName;

  Result<SignedDownloadUse> use = MakeError(ErrorCode::kCancelled, "not downloaded");
  if (DownloadWithRetry(request_, Utf8FromPath(download), kSignedUpdaterUserAgent, window_)) {
    use = WhilePumping(window_, [&] {
      return ChooseSignedDownloadUse(CheckProgram(request_.executable),
                                     CheckProgram(Utf8FromPath(download)));
    });
    if (!use) UpdaterLog("refused: " + use.error().message);
  }
  if (!use) {
    RemoveTree(work);
    return Fail();
  }
  if (*use == SignedDownloadUse::kRunInstaller) return StartInstaller(work);
  return Replace(work);
}

int SignedProgramRun::StartInstaller(const fs::path& work) {
  window_.SetStatus(request_.installing);
  window_.Pump(std::chrono::milliseconds(0));
  // The installer runs from its folder after we are gone: the folder leaves
  // the names our leftovers are cleaned up under.
  const fs::path kept =
      work.parent_path() /
      PathFromUtf8(WorkPrefix(kInstallerFolderInfix) +
                   Utf8FromPath(work.filename()).substr(WorkPrefix(kWorkFolderInfix).size()));
  const bool moved = platform::RenameWithoutReplacing(Utf8FromPath(work), Utf8FromPath(kept)).ok();
  const fs::path folder = moved ? kept : work;
  UpdaterLog("starting the installer");
  if (StartProgram(Utf8FromPath(folder / kDownloadName))) {
    window_.Close();
    return 0;
  }
  window_.SetStatus(request_.failed);
  StartProgram(request_.executable);
  window_.Close();
  RemoveTree(folder);
  return 1;
}

int SignedProgramRun::Replace(const fs::path& work) {
  window_.SetStatus(request_.installing);
  window_.Pump(std::chrono::milliseconds(0));
  WaitForPlayer(request_, player_, window_);

  ProgramReplacementHooks hooks;
  hooks.pause = [this](std::chrono::milliseconds pause) { window_.Pump(pause); };
  hooks.playerRunning = [this] { return player_.Running(); };
  hooks.attemptFailed = [](int attempt, const Error& failure) {
    UpdaterLog("replacement attempt " + std::to_string(attempt) + " failed: " + failure.message);
  };
  hooks.backupMade = [] { StopHereForTests("backup-made"); };
  const auto replaced =
      ReplaceProgram(request_.executable, Utf8FromPath(work / kDownloadName), hooks);
  if (!replaced) {
    window_.HideProgressBar();
    window_.SetStatus(request_.failed);
    window_.Pump(kFailurePause);
    StartProgram(request_.executable);
    RemoveTree(work);
    window_.Close();
    return 1;
  }
  UpdaterLog("installed the new player");
  window_.Pump(kRestartPause);
  StartProgram(request_.executable);
  window_.Pump(kRestartPause);
  window_.Close();
  RemoveTree(work);
  return 0;
}

}  // namespace

int RunSignedProgramUpdater(const UpdaterRequest& request) {
  const auto lock = LockUpdateTarget(FolderPath(request.targetFolder));
  if (!lock && lock.error().code == ErrorCode::kInUse) {
    // That updater ends by starting a player; a second one would only race it.
    UpdaterLog("another update of " + request.targetFolder + " is running");
    return 1;
  }
  if (!lock) UpdaterLog("cannot take the update lock; going on without it");
  platform::OpenGraphicalSession();
  SignedProgramRun run(request, lock.ok());
  return run.Run();
}

}  // namespace tavrin
