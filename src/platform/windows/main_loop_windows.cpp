// The main loop on Windows: GetMessageW on the main thread, and a hidden
// window of the main thread's that takes work from other threads and the
// requests to stop. It is a top-level window, not a message-only one, so
// that it gets what the system sends to a program's windows: WM_CLOSE from
// taskkill and the end of the session.
#include <windows.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "platform/main_loop.h"
#include "platform/main_thread_queue.h"
#include "platform/windows/stop_request_windows.h"

namespace tavrin::platform {

namespace {

constexpr wchar_t kWindowClass[] = L"TavrinMainLoop";

// The window's own messages. Registered, not in the WM_APP range: a
// top-level window also gets what other programs broadcast, and a queued
// call's message carries a pointer.
struct LoopMessages {
  UINT runQueued = RegisterWindowMessageW(L"TavrinMainLoop.RunQueued");
  UINT stopRequested = RegisterWindowMessageW(L"TavrinMainLoop.StopRequested");
  UINT quitRequested = RegisterWindowMessageW(L"TavrinMainLoop.QuitRequested");
};

const LoopMessages& Messages() {
  static const LoopMessages messages;
  return messages;
}

// A loop that keeps finding work must not hold start-up for ever.
constexpr int kDrainLimit = 10000;

std::atomic<DWORD> g_main_thread{0};
std::atomic<HWND> g_window{nullptr};
std::atomic<bool> g_quit_requested{false};
std::atomic<int> g_exit_code{0};
// Main thread only.
bool g_loop_running = false;

// What the window keeps: the answers to a stop, run once each.
struct WindowState {
  std::vector<std::function<void()>> stopHandlers;
};

WindowState* StateOf(HWND window) {
  return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void RunGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    // Nothing may unwind into the system's dispatch.
  }
}

void RunStopHandlers(HWND window) {
  WindowState* state = StateOf(window);
  if (state == nullptr) return;
  const std::vector<std::function<void()>> handlers = std::exchange(state->stopHandlers, {});
  for (const auto& handler : handlers) RunGuarded(handler);
}

void PostQuitWhileLooping() {
  if (g_loop_running) PostQuitMessage(g_exit_code.load());
}

LRESULT CALLBACK MainLoopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LoopMessages& own = Messages();
  if (message == own.runQueued) {
    const std::unique_ptr<std::function<void()>> fn(
        reinterpret_cast<std::function<void()>*>(lParam));
    RunGuarded(*fn);
    return 0;
  }
  if (message == own.stopRequested) {
    RunStopHandlers(window);
    return 0;
  }
  if (message == own.quitRequested) {
    PostQuitWhileLooping();
    return 0;
  }
  switch (message) {
    case WM_NCDESTROY: {
      delete StateOf(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      HWND expected = window;
      g_window.compare_exchange_strong(expected, nullptr);
      break;
    }
    case WM_CLOSE:
      // taskkill without /F: a request to end, never a reason to lose this
      // window.
      RecordStopRequest(StopRequest::kWindowClose);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns: the orderly end
      // runs now, not when the loop next comes round.
      if (wParam != FALSE) {
        RecordStopRequest(StopRequest::kEndSession);
        RunStopHandlers(window);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateMainLoopWindow() {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = MainLoopWindowProc;
  window_class.hInstance = module;
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
  // Never shown; a tool window gets no taskbar button should anything show it.
  const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, module, nullptr);
  // The window owns its state from here on (WM_NCDESTROY).
  if (window != nullptr) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new WindowState));
  }
  return window;
}

}  // namespace

bool PostToMainThread(std::function<void()> fn) {
  const HWND window = g_window.load();
  if (window == nullptr) return false;
  auto queued = std::make_unique<std::function<void()>>(std::move(fn));
  if (!PostMessageW(window, Messages().runQueued, 0, reinterpret_cast<LPARAM>(queued.get()))) {
    return false;
  }
  static_cast<void>(queued.release());  // the window's now
  return true;
}

void MarkMainThread() {
  g_main_thread.store(GetCurrentThreadId());
  if (g_window.load() == nullptr) g_window.store(CreateMainLoopWindow());
}

bool OnMainThread() {
  return g_main_thread.load() == GetCurrentThreadId();
}

void DrainPendingEvents() {
  MSG message;
  for (int i = 0; i < kDrainLimit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (message.message == WM_QUIT) {
      // Meant for the loop that runs this one: it must still see it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int RunMainLoop() {
  if (g_quit_requested.load()) return g_exit_code.load();
  g_loop_running = true;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  g_loop_running = false;
  return g_exit_code.load();
}

void QuitMainLoop(int exitCode) {
  // The first reason to end is the one reported: a window closed while a
  // dialog was open stays a normal end when the dialog's caller quits too.
  if (!g_quit_requested.exchange(true)) g_exit_code.store(exitCode);
  // WM_QUIT only while the loop runs: posted before, it would end the first
  // message box shown meanwhile instead.
  if (OnMainThread()) {
    PostQuitWhileLooping();
  } else if (const HWND window = g_window.load()) {
    PostMessageW(window, Messages().quitRequested, 0, 0);
  }
}

void OnStopRequest(std::function<void()> fn) {
  const HWND window = g_window.load();
  if (window == nullptr || !OnMainThread()) return;
  if (WindowState* state = StateOf(window)) state->stopHandlers.push_back(std::move(fn));
  WakeOnStopRequest(window, Messages().stopRequested);
}

}  // namespace tavrin::platform
