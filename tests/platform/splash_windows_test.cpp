// The splash on Win32, on a real display under Wine.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/splash.h"
#include "win32_desktop_support.h"

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;
using win32_test::PumpUntil;

// FindSplash matches both this class and the window title.
constexpr wchar_t kSplashClass[] = L"MivoraTransparentSplashClass";

// A 450 x 450 image, opaque in the middle, transparent at the corners.
std::string SplashImage() {
  return win32_test::SourceFile("resources/icons/splash.png");
}

HWND FindSplash() {
  return FindWindowW(kSplashClass, L"Mivora Splash");
}

TEST(Splash, ShowsTheImageInALayeredTopmostWindowCentredAtItsFittedSize) {
  struct Case {
    int max_width;
    int max_height;
    int width;
    int height;
  };
  // Limits well inside 0.7 of the virtual screen.
  const Case cases[] = {{700, 450, 450, 450}, {300, 0, 300, 300}, {0, 200, 200, 200}};
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.max_width << " x " << c.max_height);
    ASSERT_TRUE(ShowSplash(SplashImage(), c.max_width, c.max_height));
    const HWND splash = FindSplash();
    ASSERT_NE(nullptr, splash);
    EXPECT_TRUE(IsWindowVisible(splash));
    const LONG_PTR extended = GetWindowLongPtrW(splash, GWL_EXSTYLE);
    constexpr LONG_PTR kLayeredOnTop = WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    EXPECT_EQ(kLayeredOnTop, extended & kLayeredOnTop);
    EXPECT_NE(0, GetWindowLongPtrW(splash, GWL_STYLE) & WS_POPUP);
    RECT frame{};
    GetWindowRect(splash, &frame);
    EXPECT_EQ(c.width, frame.right - frame.left);
    EXPECT_EQ(c.height, frame.bottom - frame.top);
    // Centred on the primary screen, not the work area. On a 1024-wide screen, a 300-wide splash
    // starts at (1024 - 300) / 2 = 362.
    EXPECT_EQ((screen_width - c.width) / 2, frame.left);
    EXPECT_EQ((screen_height - c.height) / 2, frame.top);
    // The image's opaque middle, red, reaches the screen.
    const POINT middle{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    const auto red_middle = [&](const win32_test::ScreenPixels& shot) {
      const std::uint32_t pixel = shot.At(middle.x - frame.left, middle.y - frame.top);
      // A loose threshold, high red and low green, rather than an exact colour, so small changes
      // in the captured colour still pass.
      return win32_test::Red(pixel) > 150 && win32_test::Green(pixel) < 120;
    };
    // Waits up to 5 s for red_middle to hold in a capture. The check is repeated afterwards, so a
    // timeout still fails the test.
    const win32_test::ScreenPixels shot = win32_test::CaptureWhen(frame, red_middle, 5s);
    win32_test::KeepShot(shot, "splash");
    EXPECT_TRUE(red_middle(shot));
    // Dragged anywhere, like a title bar.
    EXPECT_EQ(HTCAPTION, SendMessageW(splash, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)));

    // A second call keeps the splash that shows.
    EXPECT_TRUE(ShowSplash(SplashImage(), 100, 100));
    EXPECT_EQ(splash, FindSplash());
    // Searching the top-level windows that come after the splash for the same class finds nothing,
    // so the second call created no further window.
    EXPECT_EQ(nullptr, FindWindowExW(nullptr, splash, kSplashClass, nullptr));

    CloseSplash();
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(nullptr, FindSplash());
  }
}

TEST(Splash, ShowsNothingWithoutADecodableImage) {
  EXPECT_FALSE(ShowSplash(win32_test::SourceFile("resources/icons/no-such-splash.png"), 700, 450));
  // This file exists but is not an image, so a readable file that cannot be decoded also shows
  // nothing.
  EXPECT_FALSE(ShowSplash(win32_test::SourceFile("README.md"), 700, 450));
  EXPECT_EQ(nullptr, FindSplash());
  CloseSplash();  // nothing to close
}

TEST(Splash, ClosesItselfAfterFifteenSeconds) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ShowSplash(SplashImage(), 700, 450));
  const HWND splash = FindSplash();
  ASSERT_NE(nullptr, splash);
  // PumpUntil handles messages while waiting, with 20 s as the upper bound.
  EXPECT_TRUE(PumpUntil([splash] { return !IsWindow(splash); }, 20s));
  const auto lived = std::chrono::steady_clock::now() - start;
  // The start time is taken before ShowSplash, and the 100 ms margin below 15 s allows for timer
  // granularity. The check catches a splash that closes too early.
  EXPECT_GE(lived, 14900ms);
  EXPECT_EQ(nullptr, FindSplash());
  // Closed, it can show again.
  EXPECT_TRUE(ShowSplash(SplashImage(), 700, 450));
  CloseSplash();
}

}  // namespace
}  // namespace tavrin::platform
