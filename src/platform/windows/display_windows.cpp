#include <windows.h>

#include <mutex>

#include "platform/display.h"

namespace tavrin::platform {

namespace {
std::once_flag g_open_once;
bool g_session_open = false;
}  // namespace

// Windows need no connection: what matters is that the process's window
// station is the interactive one (a service's is not, and shows nothing).
bool OpenGraphicalSession() {
  std::call_once(g_open_once, [] {
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    g_session_open = station != nullptr &&
                     GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
                     (flags.dwFlags & WSF_VISIBLE) != 0;
  });
  return g_session_open;
}

bool HasGraphicalSession() {
  // The flag is written once, by the main thread, before any other thread
  // exists that could ask.
  return g_session_open;
}

}  // namespace tavrin::platform
