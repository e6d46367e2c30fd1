/*
 * Replaces the player's program file through the shared retry loop. Each attempt copies the
 * program to its backup name, swaps in the download in one step, then deletes the backup. A
 * startup helper deletes a backup found beside an existing program.
 */
#include "update/program_replacement.h"

#include <filesystem>

#include "common/utf8_path.h"
#include "platform/folder_swap.h"

namespace tavrin {

namespace {

bool Remove(const std::string& path) {
  std::error_code error;
  return std::filesystem::remove(PathFromUtf8(path), error);
}

Result<void> Attempt(const std::string& program, const std::string& download,
                     const std::string& backup, const ProgramReplacementHooks& hooks) {
  // A copy, not a rename: the program keeps its name while the backup is
  // made, and the replacement below is one step.
  const bool backedUp = PathExists(program);
  if (backedUp) {
    if (auto copied = platform::CopyWithoutReplacing(program, backup); !copied) {
      return copied.error();
    }
  }
  if (hooks.backupMade) hooks.backupMade();
  if (auto replaced = platform::ReplaceFileInOneStep(download, program); !replaced) {
    // The backup is deleted only while the program still exists; otherwise it stays, so the retry
    // loop can rename it back.
    if (backedUp && PathExists(program)) Remove(backup);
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
  // BackupPathOf("") would be ".old_bak" in the current directory, so an empty path is refused at
  // once.
  if (program.empty()) return false;
  const std::string backup = BackupPathOf(program);
  return PathExists(program) && PathExists(backup) && Remove(backup);
}

}  // namespace tavrin
