// Asks the platform which player version is current.
#pragma once

#include <string>

#include "net/version_info.h"

namespace tavrin {

// Never throws and never shows anything; every failure yields the record as
// filled so far (all false and empty before an answer was read).
VersionInfo CheckAppVersion(double currentVersion, const std::string& apiBaseUrl);

}  // namespace tavrin
