// The splash as a layered window: the image's own alpha decides what shows of
// it, pixel by pixel.
#include <cstdint>

#include "platform/splash.h"
#include "platform/windows/gdiplus_images.h"
#include "platform/windows/pixel_surface.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

// Registered once per process; a later ShowSplash accepts the class already existing.
constexpr wchar_t kSplashClass[] = L"MivoraTransparentSplashClass";
constexpr wchar_t kSplashTitle[] = L"Mivora Splash";
// Timer id checked in WM_TIMER. After 15000 ms the splash closes itself even if CloseSplash is
// never called, provided this thread dispatches messages.
constexpr UINT_PTR kSplashTimer = 9999;
constexpr UINT kSplashLifetimeMs = 15000;

// The one splash of the process.
HWND g_splash = nullptr;

// WM_DESTROY clears g_splash only for the splash it records, so no other window can clear it.
LRESULT CALLBACK SplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      if (window == g_splash) g_splash = nullptr;
      return 0;
    case WM_NCHITTEST:
      // Dragged anywhere, as by a title bar.
      return HTCAPTION;
    // The timer ends the splash through CloseSplash, which destroys the window from inside its own
    // procedure.
    case WM_TIMER:
      if (wParam == kSplashTimer) {
        CloseSplash();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The image at the given size: scaled in one high-quality pass that
// replaces pixels instead of blending them, with mirrored edges so no border
// bleeds in.
UniqueGdiplusBitmap ScaledImage(Gdiplus::GpBitmap* image, UINT width, UINT height,
                                SplashSize size) {
  using namespace Gdiplus::DllExports;
  // A 32-bit ARGB target keeps the image's alpha through the scaling.
  Gdiplus::GpBitmap* made = nullptr;
  if (GdipCreateBitmapFromScan0(size.width, size.height, 0, PixelFormat32bppARGB, nullptr, &made) !=
      Gdiplus::Ok) {
    return nullptr;
  }
  UniqueGdiplusBitmap scaled(made);
  Gdiplus::GpGraphics* graphics_made = nullptr;
  Gdiplus::GpImageAttributes* attributes_made = nullptr;
  // Each early return frees what was already made through its owning wrapper, the new bitmap
  // included.
  if (GdipGetImageGraphicsContext(scaled.get(), &graphics_made) != Gdiplus::Ok) return nullptr;
  const UniqueGdiplusGraphics graphics(graphics_made);
  if (GdipCreateImageAttributes(&attributes_made) != Gdiplus::Ok) return nullptr;
  const UniqueGdiplusImageAttributes attributes(attributes_made);
  GdipSetCompositingMode(graphics.get(), Gdiplus::CompositingModeSourceCopy);
  GdipSetInterpolationMode(graphics.get(), Gdiplus::InterpolationModeHighQualityBicubic);
  GdipSetSmoothingMode(graphics.get(), Gdiplus::SmoothingModeHighQuality);
  GdipSetPixelOffsetMode(graphics.get(), Gdiplus::PixelOffsetModeHighQuality);
  GdipSetImageAttributesWrapMode(attributes.get(), Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  if (GdipDrawImageRectRectI(graphics.get(), image, 0, 0, size.width, size.height, 0, 0,
                             static_cast<INT>(width), static_cast<INT>(height), Gdiplus::UnitPixel,
                             attributes.get(), nullptr, nullptr) != Gdiplus::Ok) {
    return nullptr;
  }
  return scaled;
}

// Copies the image into the layered window, premultiplied as the window
// wants its pixels. False when the window could not take them.
bool ShowImageIn(HWND window, Gdiplus::GpBitmap* image, SplashSize size, POINT position) {
  // The loop below writes this surface as size.width × size.height 32-bit pixels, row after row
  // with no padding.
  const PixelSurface surface = MakePixelSurface(size.width, size.height);
  if (!surface) return false;

  const Gdiplus::GpRect whole{0, 0, size.width, size.height};
  Gdiplus::BitmapData locked{};
  // Locking as 32bppARGB gives the loop ARGB pixels whatever format the file was read in.
  if (Gdiplus::DllExports::GdipBitmapLockBits(image, &whole, Gdiplus::ImageLockModeRead,
                                              PixelFormat32bppARGB, &locked) != Gdiplus::Ok) {
    return false;
  }
  std::uint32_t* target = surface.pixels;
  for (int y = 0; y < size.height; ++y) {
    // Rows are stepped by Stride, not by width × 4, since the locked rows may be padded.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.Scan0) +
                                               static_cast<std::ptrdiff_t>(y) * locked.Stride);
    for (int x = 0; x < size.width; ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t alpha = pixel >> 24;
      // Premultiplied with rounding down: red 255 at alpha 128 becomes 255 × 128 / 255 = 128, and
      // alpha 0 turns every channel to 0.
      const std::uint32_t red = ((pixel >> 16) & 0xFFu) * alpha / 255;
      const std::uint32_t green = ((pixel >> 8) & 0xFFu) * alpha / 255;
      const std::uint32_t blue = (pixel & 0xFFu) * alpha / 255;
      target[static_cast<std::ptrdiff_t>(y) * size.width + x] =
          (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
  }
  // Released before the window update; the read lock is needed only for the copy.
  Gdiplus::DllExports::GdipBitmapUnlockBits(image, &locked);

  const ScopedSelection selected(surface.dc.get(), surface.bitmap.get());
  SIZE extent{size.width, size.height};
  POINT origin{0, 0};
  // Constant alpha 255 lets only each pixel's own alpha decide what shows.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return UpdateLayeredWindow(window, surface.screen.get(), &position, &extent, surface.dc.get(),
                             &origin, 0, &blend, ULW_ALPHA) != 0;
}

}  // namespace

// While a splash is showing, a second call changes nothing and reports success.
bool ShowSplash(const std::string& imagePath, int maxWidth, int maxHeight) {
  if (g_splash != nullptr) return true;
  // Held while the image is decoded and copied; the window keeps only the
  // copy.
  const UniqueGdiplusToken gdiplus = StartGdiplus();
  if (!gdiplus) return false;
  UniqueGdiplusBitmap image = ReadImageFile(imagePath);
  UINT image_width = 0;
  UINT image_height = 0;
  if (!image || Gdiplus::DllExports::GdipGetImageWidth(image.get(), &image_width) != Gdiplus::Ok ||
      Gdiplus::DllExports::GdipGetImageHeight(image.get(), &image_height) != Gdiplus::Ok) {
    return false;
  }
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);
  const SplashSize size = FitSplash(static_cast<int>(image_width), static_cast<int>(image_height),
                                    maxWidth, maxHeight, screen_width, screen_height);
  // A fitted size of zero leaves nothing to show.
  if (size.width == 0 || size.height == 0) return false;
  // The image is rescaled only when the fitted size differs from its own.
  if (size.width != static_cast<int>(image_width) ||
      size.height != static_cast<int>(image_height)) {
    image = ScaledImage(image.get(), image_width, image_height, size);
    if (!image) return false;
  }

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW splash_class{};
  splash_class.cbSize = sizeof(splash_class);
  splash_class.lpfnWndProc = SplashWindowProc;
  splash_class.hInstance = instance;
  splash_class.hCursor = LoadCursorW(nullptr, IDC_APPSTARTING);
  splash_class.lpszClassName = kSplashClass;
  if (RegisterClassExW(&splash_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }

  // Centred on the whole primary screen: 600 wide on a 1920 screen gives x = 660.
  const POINT position{(screen_width - size.width) / 2, (screen_height - size.height) / 2};
  // A tool window stays off the taskbar. A layered window shows nothing until UpdateLayeredWindow
  // gives it pixels.
  g_splash = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kSplashClass,
                             kSplashTitle, WS_POPUP | WS_VISIBLE, position.x, position.y,
                             size.width, size.height, nullptr, nullptr, instance, nullptr);
  if (g_splash == nullptr) return false;
  // On failure CloseSplash destroys the window and clears g_splash, so a later call may try again.
  if (!ShowImageIn(g_splash, image.get(), size, position)) {
    CloseSplash();
    return false;
  }
  // The lifetime timer starts only once the image is showing.
  SetTimer(g_splash, kSplashTimer, kSplashLifetimeMs, nullptr);
  return true;
}

void CloseSplash() {
  if (g_splash == nullptr) return;
  // The handle is kept first, since the WM_DESTROY that DestroyWindow sends clears g_splash.
  const HWND splash = g_splash;
  KillTimer(splash, kSplashTimer);
  DestroyWindow(splash);
  g_splash = nullptr;
}

}  // namespace tavrin::platform
