// Installing the web engine the program needs through the system's installer,
// which asks the user and gets the rights to install.
#pragma once

#include <string>

#include "common/result.h"

namespace tavrin::platform {

// True when the system's installer runs or can be started.
bool EngineInstallerAvailable();

// Asks the installer to install the engine and blocks until it answers,
// without a time limit (an installation takes as long as it takes).
// kUnavailable when no installer answers; otherwise the installer's own
// error.
Result<void> InstallEngineThroughInstaller();

// The command that installs the engine in a terminal, for a user without
// such an installer.
std::string EngineInstallCommand();

}  // namespace tavrin::platform
