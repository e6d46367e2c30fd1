// The parent window the view lives in: the view follows its size, its moves
// and its being minimised, and lets go of the engine when it goes. The
// host's delayed calls run on its timers.
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include "platform/main_thread_queue.h"
#include "platform/windows/webview2_host.h"

namespace tavrin::platform::WebView::webview2 {

namespace {

// One subclass of the parent per host: the host's state is its data.
constexpr UINT_PTR kSubclassId = 0x7A56;

void RunTimer(HostState& state, UINT_PTR id) {
  KillTimer(state.parent, id);
  auto found = state.timers.find(id);
  if (found == state.timers.end()) return;
  std::function<void()> fn = std::move(found->second);
  state.timers.erase(found);
  try {
    fn();
  } catch (...) {
  }
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                            UINT_PTR /*id*/, DWORD_PTR data) {
  auto& state = *reinterpret_cast<HostState*>(data);
  switch (message) {
    case WM_SIZE:
      if (state.controller) {
        if (wparam == SIZE_MINIMIZED) {
          state.controller->put_IsVisible(FALSE);
        } else {
          FitToParent(state);
          if (!state.host.Initializing()) state.controller->put_IsVisible(TRUE);
        }
      }
      break;
    case WM_MOVE:
      if (state.controller) state.controller->NotifyParentWindowPositionChanged();
      break;
    case WM_TIMER:
      if (state.timers.count(static_cast<UINT_PTR>(wparam)) != 0) {
        RunTimer(state, static_cast<UINT_PTR>(wparam));
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      // The window went away with the view in it: an attempt under way ends,
      // and a running host lets go of the engine (Close still waits for its
      // browser process).
      StopWatchingParent(state);
      state.host.ContainerGone();
      return DefSubclassProc(window, message, wparam, lparam);
    }
    default:
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

void WatchParent(HostState& state, HWND parent) {
  StopWatchingParent(state);
  if (!parent || !IsWindow(parent)) return;
  if (!SetWindowSubclass(parent, ParentProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&state))) {
    return;
  }
  state.parent = parent;
  state.watchingParent = true;
}

void StopWatchingParent(HostState& state) {
  if (!state.parent) return;
  for (const auto& timer : state.timers) KillTimer(state.parent, timer.first);
  state.timers.clear();
  if (state.watchingParent) RemoveWindowSubclass(state.parent, ParentProc, kSubclassId);
  state.watchingParent = false;
  state.parent = nullptr;
}

void FitToParent(HostState& state) {
  if (!state.controller || !state.parent || IsIconic(state.parent)) return;
  RECT bounds{};
  GetClientRect(state.parent, &bounds);
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;
  state.controller->put_Bounds(bounds);
}

void HostState::Later(std::function<void()> fn, unsigned delayMs) {
  if (delayMs == 0) {
    // Soon, unless the engine is let go first.
    PostToMainThread([this, weak = std::weak_ptr<int>(generation), fn = std::move(fn)] {
      if (weak.expired()) return;
      try {
        fn();
      } catch (...) {
      }
    });
    return;
  }
  // Without its window the host has let go of the engine.
  if (!parent) return;
  const UINT_PTR id = nextTimer++;
  if (SetTimer(parent, id, delayMs, nullptr) == 0) return;
  timers.emplace(id, std::move(fn));
}

void HostState::DropLater() {
  if (parent) {
    for (const auto& timer : timers) KillTimer(parent, timer.first);
  }
  timers.clear();
  generation = std::make_shared<int>(0);
}

}  // namespace tavrin::platform::WebView::webview2
