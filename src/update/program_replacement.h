// Putting a new program file where the installed player's is, so that the
// path the learner's shortcut and link handler start is at every instant a
// whole program: the old one or the new one, never nothing.
#pragma once

#include <functional>
#include <string>

#include "update/in_place_replacement.h"

namespace tavrin {

struct ProgramReplacementHooks : ReplacementHooks {
  // Called once the backup is made, before the new program takes its place:
  // lets the tests stop the updater at the worst moment.
  std::function<void()> backupMade;
};

// Up to kReplacementAttempts attempts, kReplacementPause apart. An attempt
// fails while a backup from an earlier run exists (BackupPathOf) or the
// player still runs; otherwise the program is copied to the backup name, the
// download replaces the program in one step, and the backup is removed. A
// failed attempt removes the backup it made (the program is still whole),
// and puts a backup left without a program back.
Result<void> ReplaceProgram(const std::string& program, const std::string& download,
                            const ProgramReplacementHooks& hooks);

// Called at the player's start: a backup beside the running program is a
// leftover of an updater that stopped before it could remove it (the program
// that runs is whole). Returns whether one was removed.
bool RemoveLeftoverBackup(const std::string& program);

}  // namespace tavrin
