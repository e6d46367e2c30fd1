// Handing a download of a new version to the updater.
#pragma once

#include <string>

namespace tavrin {

// Starts the bundle's tavrin-updater for `downloadUrl`, detached,
// with this process's id, the installed bundle holding the executable and
// the update texts. False, so that the caller opens the URL in the browser,
// when the URL is not a safe https URL, the executable is in no bundle, the
// bundle's folder cannot be replaced by this user (a system-wide package is
// updated by the package manager) or the updater cannot start.
bool LaunchUpdaterScript(const std::string& downloadUrl, const std::string& appName);

}  // namespace tavrin
