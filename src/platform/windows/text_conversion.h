// UTF-8 (the program's texts) and UTF-16 (what Windows takes), and the
// system's own words for an error code.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tavrin::platform {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's message for a Win32 error code, one line, or "error N".
std::string SystemErrorText(DWORD error);

}  // namespace tavrin::platform
