// The icons the program's windows take when the executable carries none.
#pragma once

#include <windows.h>

namespace tavrin::platform {

// Gives the window the icons of SetDefaultWindowIcons (large and small, at
// the system's sizes); nothing when none were set.
void ApplyDefaultWindowIcons(HWND window);

}  // namespace tavrin::platform
