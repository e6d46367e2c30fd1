// Whether the running operating system is one the program supports.
#pragma once

namespace tavrin::platform {

// False on a system version older than the program's minimum, which the
// program then names to the user and ends.
bool SystemSupported();

}  // namespace tavrin::platform
