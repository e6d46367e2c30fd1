#include <windows.h>

#include <atomic>
#include <string>

#include "platform/stop_signals.h"
#include "platform/windows/stop_request_windows.h"

namespace tavrin::platform {

namespace {

// Written by the console's handler thread and by the main thread.
std::atomic<StopRequest> g_request{StopRequest::kNone};
std::atomic<HWND> g_wake_window{nullptr};
std::atomic<UINT> g_wake_message{0};
std::atomic<bool> g_handler_installed{false};

void Wake() {
  const UINT message = g_wake_message.load();
  if (const HWND window = g_wake_window.load()) PostMessageW(window, message, 0, 0);
}

StopRequest RequestOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return StopRequest::kControlC;
    case CTRL_BREAK_EVENT:
      return StopRequest::kControlBreak;
    case CTRL_CLOSE_EVENT:
      return StopRequest::kConsoleClose;
    case CTRL_LOGOFF_EVENT:
      return StopRequest::kLogoff;
    case CTRL_SHUTDOWN_EVENT:
      return StopRequest::kShutdown;
    default:
      return StopRequest::kNone;
  }
}

// Runs on a thread the system starts for the event. A process started with
// Ctrl+C ignored (a new process group, for one) never gets here for Ctrl+C:
// the system leaves it alone.
BOOL WINAPI OnConsoleControl(DWORD event) {
  const StopRequest request = RequestOf(event);
  // Unknown, or asked again while the orderly end runs: the system's own way
  // out ends the process.
  if (request == StopRequest::kNone || !RecordStopRequest(request)) return FALSE;
  if (request == StopRequest::kControlC || request == StopRequest::kControlBreak) return TRUE;
  // The system ends the process as soon as this returns: wait for the main
  // thread to end it in order (the system's own time limit bounds the wait).
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool RecordStopRequest(StopRequest request) {
  StopRequest none = StopRequest::kNone;
  if (request == StopRequest::kNone || !g_request.compare_exchange_strong(none, request)) {
    return false;
  }
  Wake();
  return true;
}

void WakeOnStopRequest(HWND window, UINT message) {
  g_wake_message.store(message);
  g_wake_window.store(window);
  if (StopRequested()) Wake();
}

void InstallStopSignalHandlers() {
  if (g_handler_installed.exchange(true)) return;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StopRequested() {
  return g_request.load() != StopRequest::kNone;
}

std::string StopSignalName() {
  switch (g_request.load()) {
    case StopRequest::kNone:
      return {};
    case StopRequest::kControlC:
      return "CTRL_C_EVENT";
    case StopRequest::kControlBreak:
      return "CTRL_BREAK_EVENT";
    case StopRequest::kConsoleClose:
      return "CTRL_CLOSE_EVENT";
    case StopRequest::kLogoff:
      return "CTRL_LOGOFF_EVENT";
    case StopRequest::kShutdown:
      return "CTRL_SHUTDOWN_EVENT";
    case StopRequest::kWindowClose:
      return "WM_CLOSE";
    case StopRequest::kEndSession:
      return "WM_ENDSESSION";
  }
  return {};
}

}  // namespace tavrin::platform
