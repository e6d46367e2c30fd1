/*
 * Starts GDI+ and decodes image files into bitmaps, returning each result in an owning wrapper.
 */
#include "platform/windows/gdiplus_images.h"

#include "platform/windows/text_conversion.h"

namespace tavrin::platform {

UniqueGdiplusToken StartGdiplus() {
  // Version 1, no debug callback, its own background thread and codecs.
  const Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // A failed start returns an empty token.
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return {};
  return UniqueGdiplusToken(token);
}

UniqueGdiplusBitmap ReadImageFile(const std::string& path) {
  // An empty path returns null without calling GDI+.
  if (path.empty()) return nullptr;
  Gdiplus::GpBitmap* bitmap = nullptr;
  const std::wstring wide = WideFromUtf8(path);
  if (Gdiplus::DllExports::GdipCreateBitmapFromFile(wide.c_str(), &bitmap) != Gdiplus::Ok) {
    return nullptr;
  }
  return UniqueGdiplusBitmap(bitmap);
}

}  // namespace tavrin::platform
