// Where the single-instance lock files live on Linux.
#pragma once

#include <string>

namespace tavrin::platform {

// The folder lock files go to, made when needed; empty when no folder that
// only this user can change is available.
std::string InstanceLockFolder();

}  // namespace tavrin::platform
