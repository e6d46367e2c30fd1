// Starting other programs.
#pragma once

#include <string>
#include <vector>

namespace tavrin::platform {

// Starts argv[0] (a path, or a name looked up in PATH) with the given
// arguments, detached: its own session, no console or standard streams of
// ours, no inherited handles, never waited for. True when the program started.
bool LaunchDetached(const std::vector<std::string>& argv);

// Opens a URL or file with the desktop's default handler.
bool OpenWithDefaultHandler(const std::string& target);

// Full path of a program found in PATH; empty when there is none.
std::string FindProgram(const std::string& name);

}  // namespace tavrin::platform
