/*
 * Loads PNG files through GDI+, picks for each of the system's large and small icon sizes the
 * best-fitting image, scales it into an icon, and stores both in one process-wide record.
 * ApplyDefaultWindowIcons later sends that record's icons to a window with WM_SETICON. It does
 * nothing until SetDefaultWindowIcons has succeeded once.
 */
#include "platform/windows/window_icons_windows.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/top_level_window.h"
#include "platform/windows/gdiplus_images.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

// The icons for every window of the process, as the interface promises. Icons
// set before stay alive: windows made earlier still show them.
struct DefaultIcons {
  // Borrowed from owned; both stay null until SetDefaultWindowIcons succeeds, which
  // ApplyDefaultWindowIcons checks through large.
  HICON large = nullptr;
  HICON small = nullptr;
  std::vector<UniqueIcon> owned;
};

DefaultIcons& Icons() {
  static DefaultIcons icons;
  return icons;
}

struct SourceImage {
  UniqueGdiplusBitmap bitmap;
  // The image's shorter side, so a non-square image counts by its smaller dimension.
  UINT size = 0;
};

// An icon of exactly size x size, scaled from the smallest image at least as
// large, or else from the largest.
UniqueIcon IconOfSize(const std::vector<SourceImage>& images, int size) {
  const auto wanted = static_cast<UINT>(size);
  const SourceImage* best = nullptr;
  for (const SourceImage& image : images) {
    if (best == nullptr) {
      best = &image;
      continue;
    }
    // With sizes 16, 48 and 256 and wanted 32: 16 starts as best, 48 fits while 16 does not so it
    // wins, and 256 fits but is not smaller, so 48 stays. With wanted 300 none fit, so the
    // largest, 256, is kept.
    const bool fits = image.size >= wanted;
    const bool best_fits = best->size >= wanted;
    if ((fits && (!best_fits || image.size < best->size)) ||
        (!fits && !best_fits && image.size > best->size)) {
      best = &image;
    }
  }
  if (best == nullptr) return {};
  HICON made = nullptr;
  if (Gdiplus::DllExports::GdipCreateHICONFromBitmap(best->bitmap.get(), &made) != Gdiplus::Ok) {
    return {};
  }
  // The GDI+ icon is destroyed when source goes; CopyImage makes a new one scaled to size, and a
  // null result yields an empty icon.
  const UniqueIcon source(made);
  return UniqueIcon(static_cast<HICON>(CopyImage(source.get(), IMAGE_ICON, size, size, 0)));
}

}  // namespace

void SetDefaultWindowIcons(const std::vector<std::string>& pngPaths) {
  // Declared before images, so every bitmap is disposed before the GDI+ session ends.
  const UniqueGdiplusToken gdiplus = StartGdiplus();
  if (!gdiplus) return;
  std::vector<SourceImage> images;
  for (const std::string& path : pngPaths) {
    UniqueGdiplusBitmap bitmap = ReadImageFile(path);
    UINT width = 0;
    UINT height = 0;
    if (!bitmap || Gdiplus::DllExports::GdipGetImageWidth(bitmap.get(), &width) != Gdiplus::Ok ||
        Gdiplus::DllExports::GdipGetImageHeight(bitmap.get(), &height) != Gdiplus::Ok ||
        width == 0 || height == 0) {
      // Unreadable or empty files are skipped; if none remain, both icons come out empty and
      // nothing changes.
      continue;
    }
    images.push_back({std::move(bitmap), std::min(width, height)});
  }
  UniqueIcon large = IconOfSize(images, GetSystemMetrics(SM_CXICON));
  UniqueIcon small = IconOfSize(images, GetSystemMetrics(SM_CXSMICON));
  // The defaults change only when both icons were made; otherwise earlier ones stay.
  if (!large || !small) return;
  DefaultIcons& icons = Icons();
  icons.large = large.get();
  icons.small = small.get();
  // Icons from earlier calls stay in owned, so windows already showing them keep valid handles.
  icons.owned.push_back(std::move(large));
  icons.owned.push_back(std::move(small));
}

void ApplyDefaultWindowIcons(HWND window) {
  const DefaultIcons& icons = Icons();
  if (icons.large == nullptr) return;
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.large));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small));
}

}  // namespace tavrin::platform
