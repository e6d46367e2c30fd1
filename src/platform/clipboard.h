// The desktop clipboard. The text stays available while this process runs.
#pragma once

#include <string>

namespace tavrin::platform {

// Places `text` on the clipboard. May be called from any thread (it waits at
// most 2 s, for the main thread or for another program to let the clipboard
// go). Does nothing without a graphical session.
void SetClipboardText(const std::string& text);

// Hands the clipboard's text to the desktop's clipboard manager, where one
// runs, so that it outlives the process; nothing to do where the system
// keeps it itself.
void StoreClipboard();

}  // namespace tavrin::platform
