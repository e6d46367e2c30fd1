// Installing distribution packages through the desktop's software installer
// (PackageKit's session service on the session bus), which asks the user and
// gets the rights to install.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace tavrin::platform {

// True when such an installer runs on the session bus or can be started
// there.
bool DesktopPackageInstallerAvailable();

// Asks the installer to install the packages and blocks until it answers,
// without a time limit (an installation takes as long as it takes).
// kUnavailable when no such installer serves the session bus; otherwise the
// installer's own error.
Result<void> InstallPackagesThroughDesktop(const std::vector<std::string>& packages);

// The command that installs the packages in a terminal.
std::string PackageInstallCommand(const std::vector<std::string>& packages);

}  // namespace tavrin::platform
