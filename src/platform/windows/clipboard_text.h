// Text on the Windows clipboard, for the program and its dialog helper.
#pragma once

#include <windows.h>

#include <string_view>

namespace tavrin::platform {

// Places `text` on the clipboard as Unicode text, on behalf of `owner` (may
// be null). Waits at most 2 s for another program to let the clipboard go.
// The system keeps the text after this process has ended.
bool PutTextOnClipboard(HWND owner, std::wstring_view text);

}  // namespace tavrin::platform
