// The Windows side of the stop requests (platform/stop_signals.h). They come
// as console control events (stop_signals_windows.cpp) and as messages to the
// main loop's window (main_loop_windows.cpp: WM_CLOSE from taskkill, the end
// of the session); whichever comes first is the one recorded, and the main
// loop's window is woken by a message of its own.
#pragma once

#include <windows.h>

namespace tavrin::platform {

enum class StopRequest {
  kNone,
  kControlC,
  kControlBreak,
  kConsoleClose,
  kLogoff,
  kShutdown,
  kWindowClose,
  kEndSession,
};

// Records `request`: true for the first request of the process, which posts
// the wake-up message below; false for any later one. Any thread.
bool RecordStopRequest(StopRequest request);

// `message` is posted to `window` when a stop is requested, and at once when
// one already was.
void WakeOnStopRequest(HWND window, UINT message);

}  // namespace tavrin::platform
