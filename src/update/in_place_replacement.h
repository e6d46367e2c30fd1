// Putting a new bundle folder where the installed one is, so that the path
// the learner's shortcut and link handler use always holds a whole player.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "common/result.h"

namespace tavrin {

inline constexpr int kReplacementAttempts = 15;
inline constexpr std::chrono::milliseconds kReplacementPause{1000};

// The name the previous bundle takes once the new one is in place.
std::string BackupPathOf(const std::string& target);

struct ReplacementHooks {
  // Waits between attempts (keeping a window responsive).
  std::function<void(std::chrono::milliseconds)> pause;
  // A player that still runs would go on reading files of its folder, so
  // the folder is not swapped under it.
  std::function<bool()> playerRunning;
  // Told about each failed attempt.
  std::function<void(int attempt, const Error&)> attemptFailed;
};

// Up to kReplacementAttempts attempts, kReplacementPause apart. An attempt
// fails while a backup from an earlier run exists or the player still runs;
// otherwise `staged` and `target` swap places in one step and the previous
// bundle is renamed to the backup name. After a failed attempt a backup left
// without a target is put back. Returns where the previous bundle now is (the
// backup; empty when there was no target), or the last attempt's error.
Result<std::string> ReplaceFolder(const std::string& target, const std::string& staged,
                                  const ReplacementHooks& hooks);

// The attempts both replacements share: up to kReplacementAttempts,
// kReplacementPause apart. One fails while `backup` exists ("Backup already
// exists") or the player still runs; otherwise it is `attempt`. Each failure
// is told to the hooks, and a backup left without its target is put back.
// The last attempt's error when none succeeded.
Result<void> RepeatReplacementAttempts(const std::string& target, const std::string& backup,
                                       const ReplacementHooks& hooks,
                                       const std::function<Result<void>()>& attempt);

}  // namespace tavrin
