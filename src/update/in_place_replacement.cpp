/*
 * Puts a staged bundle folder in the installed one's place through a retry loop that program
 * replacement shares. Attempt uses a plain rename when nothing is installed, a one-step exchange
 * where the file system has one, and two renames when the exchange reports kUnavailable.
 * RepeatReplacementAttempts refuses while a backup exists or the player runs, and after a failure
 * renames a lone backup back to the target.
 */
#include "update/in_place_replacement.h"

#include "common/utf8_path.h"
#include "platform/folder_swap.h"

namespace tavrin {

namespace {

Result<std::string> Attempt(const std::string& target, const std::string& staged,
                            const std::string& backup) {
  if (!PathExists(target)) {
    if (auto moved = platform::RenameWithoutReplacing(staged, target); !moved) {
      return moved.error();
    }
    return std::string();
  }
  // After a successful exchange the old bundle sits at `staged`. Only kUnavailable falls back to
  // two renames; any other exchange error fails the attempt.
  auto swapped = platform::ExchangePaths(staged, target);
  if (!swapped && swapped.error().code == ErrorCode::kUnavailable) {
    // Only where the file system cannot swap in one step: two renames, with
    // a moment in which the target is missing.
    if (auto kept = platform::RenameWithoutReplacing(target, backup); !kept) return kept.error();
    if (auto moved = platform::RenameWithoutReplacing(staged, target); !moved) {
      return moved.error();
    }
    return backup;
  }
  if (!swapped) return swapped.error();
  // The new bundle is in place; the previous one is where the new one was.
  if (!platform::RenameWithoutReplacing(staged, backup)) return staged;
  return backup;
}

}  // namespace

std::string BackupPathOf(const std::string& target) {
  return target + ".old_bak";
}

Result<std::string> ReplaceFolder(const std::string& target, const std::string& staged,
                                  const ReplacementHooks& hooks) {
  const std::string backup = BackupPathOf(target);
  std::string previous;
  auto done = RepeatReplacementAttempts(target, backup, hooks, [&]() -> Result<void> {
    auto replaced = Attempt(target, staged, backup);
    if (!replaced) return replaced.error();
    previous = *replaced;
    return Ok();
  });
  if (!done) return done.error();
  return previous;
}

Result<void> RepeatReplacementAttempts(const std::string& target, const std::string& backup,
                                       const ReplacementHooks& hooks,
                                       const std::function<Result<void>()>& attempt) {
  Error last = MakeError(ErrorCode::kInternal, "no attempt was made");
  for (int number = 1; number <= kReplacementAttempts; ++number) {
    Result<void> done = Ok();
    // This is checked first on every attempt, so a backup left by an earlier run fails each
    // attempt while it exists.
    if (PathExists(backup)) {
      done = MakeError(ErrorCode::kRefused, "Backup already exists");
    } else if (hooks.playerRunning && hooks.playerRunning()) {
      done = MakeError(ErrorCode::kRefused, "the player is still running");
    } else {
      done = attempt();
    }
    if (done) return done;
    last = done.error();
    if (hooks.attemptFailed) hooks.attemptFailed(number, last);
    // This undoes a half-done two-rename attempt, where the target became the backup but the
    // staged folder did not follow. The rename's result is ignored.
    if (PathExists(backup) && !PathExists(target)) {
      (void)platform::RenameWithoutReplacing(backup, target);
    }
    if (hooks.pause) hooks.pause(kReplacementPause);
  }
  return last;
}

}  // namespace tavrin
