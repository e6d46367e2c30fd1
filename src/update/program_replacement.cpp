#include "update/program_replacement.h"

#include <filesystem>

#include "common/utf8_path.h"
#include "platform/folder_swap.h"

namespace tavrin {

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(PathFromUtf8(path), error).type() != fs::file_type::not_found;
}

bool Remove(const std::string& path) {
  std::error_code error;
  return fs::remove(PathFromUtf8(path), error);
}

Result<void> Attempt(const std::string& program, const std::string& download,
                     const std::string& backup, const ProgramReplacementHooks& hooks) {
  if (Exists(backup)) return MakeError(ErrorCode::kRefused, "Backup already exists");
  if (hooks.playerRunning && hooks.playerRunning()) {
    return MakeError(ErrorCode::kRefused, "the player is still running");
  }
  // A copy, not a rename: the program keeps its name while the backup is
  // made, and the replacement below is one step.
  const bool backedUp = Exists(program);
  if (backedUp) {
    if (auto copied = platform::CopyWithoutReplacing(program, backup); !copied) {
      return copied.error();
    }
  }
  if (hooks.backupMade) hooks.backupMade();
  if (auto replaced = platform::ReplaceFileInOneStep(download, program); !replaced) {
    if (backedUp && Exists(program)) Remove(backup);
    return replaced.error();
  }
  if (backedUp) Remove(backup);
  return Ok();
}

}  // namespace

Result<void> ReplaceProgram(const std::string& program, const std::string& download,
                            const ProgramReplacementHooks& hooks) {
  const std::string backup = BackupPathOf(program);
  return RepeatReplacementAttempts(program, backup, hooks,
                                   [&] { return Attempt(program, download, backup, hooks); });
}

bool RemoveLeftoverBackup(const std::string& program) {
  if (program.empty()) return false;
  const std::string backup = BackupPathOf(program);
  return Exists(program) && Exists(backup) && Remove(backup);
}

}  // namespace tavrin
