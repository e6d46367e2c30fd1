// Workaround: Wine's WinHTTP still sends a request whose handle the status
// callback closed. Its request object lives until WinHttpSendRequest returns
// (dlls/winhttp/handle.c: closing only drops the handle table's reference),
// and its send_request (dlls/winhttp/request.c) writes the request right
// after the SENDING_REQUEST callback. Windows cancels the request instead.
// So the transport shuts the connection itself before it closes the handle:
// then nothing can go out on it under either. Remove this once Wine's
// WinHttpCloseHandle cancels a send that is under way.
#pragma once

#include <windows.h>
// After windows.h:
#include <winhttp.h>

namespace tavrin::platform::wine_send_after_close {

// Shuts both directions of the socket of the request's connection, found by
// its local and remote addresses among the process's handles. False when no
// such socket was found.
bool ShutDownConnectionOf(HINTERNET request);

}  // namespace tavrin::platform::wine_send_after_close
