// What the Windows floor's desktop tests share: running the thread's
// messages while a window lives, reading the screen as it is shown, and files
// of the source tree as the program sees them under Wine.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/windows/pixel_surface.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform::win32_test {

// Dispatches the thread's messages until `done` holds or the time is up;
// whether it holds at the end.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

inline void PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

// Pixels of a screen area, 0x00RRGGBB, row by row.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

inline int Red(std::uint32_t pixel) {
  return static_cast<int>((pixel >> 16) & 0xFF);
}
inline int Green(std::uint32_t pixel) {
  return static_cast<int>((pixel >> 8) & 0xFF);
}
inline int Blue(std::uint32_t pixel) {
  return static_cast<int>(pixel & 0xFF);
}

// What the display shows in the area (screen coordinates).
inline ScreenPixels CaptureScreen(const RECT& area) {
  ScreenPixels shot;
  shot.width = area.right - area.left;
  shot.height = area.bottom - area.top;
  const PixelSurface surface = MakePixelSurface(shot.width, shot.height);
  if (!surface) return shot;
  {
    const ScopedSelection selected(surface.dc.get(), surface.bitmap.get());
    BitBlt(surface.dc.get(), 0, 0, shot.width, shot.height, surface.screen.get(), area.left,
           area.top, SRCCOPY);
    GdiFlush();
  }
  const std::uint32_t* first = surface.pixels;
  shot.pixels.assign(first, first + static_cast<std::size_t>(shot.width) * shot.height);
  for (std::uint32_t& pixel : shot.pixels) pixel &= 0x00FFFFFF;
  return shot;
}

// Runs the thread's messages until the area shows what `shown` looks for (the
// display draws a little after the program), or the time is up; the last
// capture.
inline ScreenPixels CaptureWhen(const RECT& area,
                                const std::function<bool(const ScreenPixels&)>& shown,
                                std::chrono::milliseconds limit) {
  ScreenPixels shot;
  PumpUntil(
      [&] {
        shot = CaptureScreen(area);
        return shown(shot);
      },
      limit);
  return shot;
}

// Keeps the shot as NAME.ppm in the folder TAVRIN_TEST_SHOTS names, if any,
// for a person to look at.
inline void KeepShot(const ScreenPixels& shot, const std::string& name) {
  const char* folder = std::getenv("TAVRIN_TEST_SHOTS");
  if (folder == nullptr || *folder == '\0') return;
  std::ofstream file(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
  file << "P6\n" << shot.width << " " << shot.height << "\n255\n";
  for (const std::uint32_t pixel : shot.pixels) {
    const char rgb[3] = {static_cast<char>(Red(pixel)), static_cast<char>(Green(pixel)),
                         static_cast<char>(Blue(pixel))};
    file.write(rgb, 3);
  }
}

// The window's client area in screen coordinates.
inline RECT ClientAreaOnScreen(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

// A file of the source tree, by its path below the tree's root.
inline std::string SourceFile(const std::string& relative) {
  return std::string("Z:") + TAVRIN_SOURCE_DIR + "/" + relative;
}

inline std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

inline std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

}  // namespace tavrin::platform::win32_test
