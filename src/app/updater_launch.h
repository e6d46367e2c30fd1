// Handing a download of a new version to the updater.
#pragma once

#include <string>

namespace tavrin {

// Starts the install's tavrin-updater for `downloadUrl`, detached, with this
// process's id, the install folder holding the executable
// (app/updater_folder.h) and the update texts. False, so that the caller
// opens the URL in the browser, when the URL is not a safe https URL, the
// executable is in no install, its folder cannot be replaced by this user
// (installed for the whole system) or the updater cannot start.
bool LaunchUpdaterScript(const std::string& downloadUrl, const std::string& appName);

}  // namespace tavrin
