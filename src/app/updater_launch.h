// Handing a download of a new version to the updater.
#pragma once

#include <string>

namespace tavrin {

// Starts the updater for `downloadUrl`; false when it could not be started
// (the caller then opens the URL in the browser).
bool LaunchUpdaterScript(const std::string& downloadUrl, const std::string& appName);

}  // namespace tavrin
