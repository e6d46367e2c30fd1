// Asks the platform which player version is current.
#pragma once

#include <string>

#include "common/result.h"
#include "net/version_info.h"

namespace tavrin {

// The platform's answer, read with ParseVersionAnswer (a malformed answer is
// a record without an update). Errors: the request failed, or kPinMismatch
// (see ErrorOf) when the platform's connection is intercepted. Never
// shows anything.
Result<VersionInfo> CheckAppVersion(double currentVersion, const std::string& apiBaseUrl);

}  // namespace tavrin
