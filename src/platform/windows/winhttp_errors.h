// Words for WinHTTP's error numbers, which the system's message table does
// not hold.
#pragma once

#include <windows.h>

#include <string>

namespace tavrin::platform {

// A short text for a WinHTTP or Windows Sockets error number.
std::string WinHttpErrorText(DWORD error);

}  // namespace tavrin::platform
