// The code dialog's window (platform/code_dialog.h) in the helper program: a
// dark window from an in-memory template, centred on the screen.
#pragma once

#include <windows.h>

#include "platform/code_dialog.h"

namespace tavrin::platform {

// Shows the dialog and returns when it is closed; false when it could not be
// shown.
bool RunCodeDialogWindow(HINSTANCE instance, const CodeDialog& dialog);

}  // namespace tavrin::platform
