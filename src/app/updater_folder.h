// The folder an update replaces or writes into: where the running player is
// installed, found by each system's install form.
#pragma once

#include <string>

#include "common/result.h"

namespace tavrin {

// A bundle on Linux (the nearest folder above the executable with its
// manifest); the executable's own folder on Windows.
Result<std::string> UpdaterFolderOf(const std::string& executable);

}  // namespace tavrin
