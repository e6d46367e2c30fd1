// Replacing a folder or a program file in place: the file-system steps of
// the updater.
#pragma once

#include <string>

#include "common/result.h"

namespace tavrin::platform {

// Swaps what the two paths name, in one step: at every instant each path
// names one of the two entries, never nothing. Both must exist on the same
// file system. kUnavailable when the file system cannot swap in one step.
Result<void> ExchangePaths(const std::string& first, const std::string& second);

// Renames `from` to `to`; fails when `to` already exists.
Result<void> RenameWithoutReplacing(const std::string& from, const std::string& to);

// Copies the file `from` to `to`; fails when `to` already exists.
Result<void> CopyWithoutReplacing(const std::string& from, const std::string& to);

// Puts the file `from` in place of the file `to` (which may be missing) in
// one step: at every instant `to` names the whole old file or the whole new
// one. Both on the same file system; fails while `to` is in use.
Result<void> ReplaceFileInOneStep(const std::string& from, const std::string& to);

// True when this user may rename `folder` within its parent and create
// entries beside it (the parent is writable and not on a read-only mount).
bool CanReplaceFolder(const std::string& folder);

// Creates `<parent>/<prefix>XXXXXX`, a new folder only this user can enter;
// returns its path.
Result<std::string> CreatePrivateFolder(const std::string& parent, const std::string& prefix);

}  // namespace tavrin::platform
