// Where the running executable lives, and the install root it belongs to.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::platform {

// Full path of the running executable; empty when it cannot be read.
std::string GetModulePath();

// The install root of the running program (see common/install_layout.h);
// empty when the program does not sit in an install layout.
std::string InstallRoot();

// The path up to (not including) its last '/' or '\'; the whole path when it
// has neither.
std::string ModuleFolder(std::string_view modulePath);

}  // namespace tavrin::platform
