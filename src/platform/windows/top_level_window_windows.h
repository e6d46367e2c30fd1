// Win32 view of a top-level window, for the code that places a web view in
// it and for the fatal path.
//
// The role of TopLevelWindow::Options names the window's class: "TavrinWindow"
// for the player's frame, "MivoraInitWindow" for the init screen; an empty
// role is "TavrinWindow". Every class is registered the same way (redrawn on
// resize, black background, arrow cursor, the executable's icon 101, or else
// the icons of SetDefaultWindowIcons).
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "platform/top_level_window.h"

namespace tavrin::platform {

// The window itself (what NativeContainer gives); nullptr once it is gone.
// Web content goes in as child windows; the window hides them while it is
// minimised and shows them again when it is restored.
HWND WindowHandle(const TopLevelWindow& window);

// What a web host inside the window follows. Each is called on the window's
// thread; an empty one is skipped.
struct WindowContentEvents {
  // The client area's new size, both at least 1.
  std::function<void(int width, int height)> resized;
  // False when the content should stop showing (minimised, the machine
  // suspends), true when it should show again.
  std::function<void(bool shown)> shownChanged;
  // The window moved on the screen.
  std::function<void()> moved;
};
void SetWindowContentEvents(TopLevelWindow& window, WindowContentEvents events);

// The message by which another thread has the window close its web hosts on
// the window's own thread. The window runs the handler below and answers 0.
inline constexpr UINT kCloseHostsMessage = WM_APP + 0x65;
void SetCloseHostsHandler(TopLevelWindow& window, std::function<void()> handler);

// From any thread: sends kCloseHostsMessage and waits until it is handled.
// False when the window is gone, hung, or has not answered within `timeout`.
bool RequestCloseHosts(HWND window, std::chrono::milliseconds timeout);

}  // namespace tavrin::platform
