// A 32-bit top-down pixel surface in memory, compatible with the screen:
// what layered windows are drawn into and what screen captures are read into.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

struct PixelSurface {
  UniqueScreenDc screen;
  UniqueMemoryDc dc;
  UniqueBitmap bitmap;
  std::uint32_t* pixels = nullptr;  // width x height, rows top to bottom

  explicit operator bool() const { return screen && dc && bitmap && pixels != nullptr; }
};

inline PixelSurface MakePixelSurface(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  PixelSurface surface;
  surface.screen = UniqueScreenDc(GetDC(nullptr));
  surface.dc = UniqueMemoryDc(CreateCompatibleDC(surface.screen.get()));
  void* bits = nullptr;
  surface.bitmap = UniqueBitmap(
      CreateDIBSection(surface.screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  surface.pixels = static_cast<std::uint32_t*>(bits);
  return surface;
}

}  // namespace tavrin::platform
