// The program's top-level windows on Win32, on a real display under Wine.
#include "platform/windows/top_level_window_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/top_level_window.h"
#include "platform/windows/win32_handles.h"
#include "win32_desktop_support.h"

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;
using win32_test::ClassOf;
using win32_test::ClientAreaOnScreen;
using win32_test::PumpFor;
using win32_test::PumpUntil;
using win32_test::TextOf;

// Title given to every window made here; the first test expects the window text to read the same.
constexpr char kTitle[] = "Tavrin V 4.15.0";

// Builds a window through the platform factory with the shared title; omitting the role gives the
// name the first test case expects as the class.
std::unique_ptr<TopLevelWindow> NewWindow(int width, int height,
                                          const std::string& role = "TavrinWindow") {
  return TopLevelWindow::Create({kTitle, width, height, role});
}

// Edge-based RECT to width and height, e.g. {10, 20, 1290, 740} gives 1280 by 720.
SIZE SizeOf(const RECT& rect) {
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Outer frame in screen coordinates, title bar and borders included; requested widths and heights
// are checked against this, not the client area. Stays zeroed if GetWindowRect fails.
RECT FrameOf(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  return frame;
}

// RECT has no operator==, so the four edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A child window standing in for web content.
UniqueWindow NewChild(HWND parent, bool visible) {
  // STATIC is a built-in class, so no registration is needed; `visible` alone decides WS_VISIBLE,
  // which lets a test check that a hidden child stays hidden. UniqueWindow destroys the child when
  // it goes out of scope.
  return UniqueWindow(CreateWindowExW(0, L"STATIC", L"content",
                                      WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 200, 100, parent,
                                      nullptr, GetModuleHandleW(nullptr), nullptr));
}

TEST(TopLevelWindow, RegistersItsRoleAsTheWindowClass) {
  struct Case {
    std::string role;
    std::wstring class_name;
    int width;
    int height;
  };
  // The third case shows an empty role falling back to the default class name.
  const Case cases[] = {
      {"TavrinWindow", L"TavrinWindow", 1280, 720},
      {"MivoraInitWindow", L"MivoraInitWindow", 1024, 768},
      {"", L"TavrinWindow", 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    const auto window = NewWindow(c.width, c.height, c.role);
    ASSERT_NE(nullptr, window);
    const HWND handle = WindowHandle(*window);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(c.class_name, ClassOf(handle));
    EXPECT_EQ(L"Tavrin V 4.15.0", TextOf(handle));
    const SIZE size = SizeOf(FrameOf(handle));
    EXPECT_EQ(c.width, size.cx);
    EXPECT_EQ(c.height, size.cy);
    EXPECT_TRUE(IsWindowVisible(handle));
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
    // Only requires every WS_OVERLAPPEDWINDOW bit to be set; other style bits may also be present.
    EXPECT_EQ(WS_OVERLAPPEDWINDOW, style & WS_OVERLAPPEDWINDOW);
    EXPECT_NE(0, GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // These class styles make Windows repaint the whole client area when the width or height
    // changes.
    EXPECT_EQ(CS_HREDRAW | CS_VREDRAW,
              GetClassLongPtrW(handle, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW));
    // Stock objects are shared handles, so the class's brush can be compared by handle value.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(GetStockObject(BLACK_BRUSH)),
              GetClassLongPtrW(handle, GCLP_HBRBACKGROUND));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)),
              GetClassLongPtrW(handle, GCLP_HCURSOR));
  }
}

TEST(TopLevelWindow, PaintsTheLoadingTextCentredOnBlack) {
  const auto window = NewWindow(1280, 720);
  ASSERT_NE(nullptr, window);
  const HWND handle = WindowHandle(*window);
  // A pixel counts as lit when any channel reaches 64; fainter antialiased edge pixels do not
  // widen the text's bounding box.
  const auto lit = [](std::uint32_t pixel) {
    return win32_test::Red(pixel) >= 64 || win32_test::Green(pixel) >= 64 ||
           win32_test::Blue(pixel) >= 64;
  };
  // Captures the client area, waiting up to 5 seconds for a capture in which at least one pixel is
  // lit.
  const win32_test::ScreenPixels shot = win32_test::CaptureWhen(
      ClientAreaOnScreen(handle),
      [&lit](const win32_test::ScreenPixels& now) {
        return std::any_of(now.pixels.begin(), now.pixels.end(), lit);
      },
      5s);
  ASSERT_GT(shot.width, 0);
  win32_test::KeepShot(shot, "loading-text");

  // The text is light grey; antialiasing leaves darker pixels at its edges.
  int left = shot.width;
  int right = -1;
  int top = shot.height;
  int bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!lit(shot.At(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, 0) << "no text on the screen";
  // One line across the centre: the Arabic words left of it, the English
  // ones right of it. (Wine measures the Arabic words a little wider than it
  // draws them joined, so the line sits some pixels left of the centre.)
  const int centre = shot.width / 2;
  EXPECT_LT(left, centre - 80);
  EXPECT_GT(right, centre + 80);
  EXPECT_NEAR(centre, (left + right) / 2.0, 24.0);
  EXPECT_NEAR(shot.height / 2.0, (top + bottom) / 2.0, 6.0);
  EXPECT_LT(bottom - top, 40);
  // Black everywhere else.
  int lit_outside = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool in_text = x >= left && x <= right && y >= top && y <= bottom;
      // Pixels inside the text's box are excused; outside it, any packed value other than exactly
      // 0 counts as lit.
      if (!in_text && shot.At(x, y) != 0) ++lit_outside;
    }
  }
  EXPECT_EQ(0, lit_outside);
}

TEST(TopLevelWindow, RunsTheDestroyHandlerOnceWhenTheUserClosesIt) {
  auto window = NewWindow(640, 480);
  ASSERT_NE(nullptr, window);
  const HWND handle = WindowHandle(*window);
  int calls = 0;
  window->SetDestroyHandler([&calls] { ++calls; });
  // Posted rather than sent, so WM_CLOSE is handled only once PumpUntil dispatches messages.
  PostMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !window->IsAlive(); }, 5s));
  EXPECT_EQ(1, calls);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(nullptr, window->NativeContainer());
  // Dropping the object after the native window is already gone must not call the handler a second
  // time.
  window.reset();
  EXPECT_EQ(1, calls);
}

TEST(TopLevelWindow, GoesWithItsObjectWithoutTheDestroyHandler) {
  auto window = NewWindow(640, 480);
  ASSERT_NE(nullptr, window);
  const HWND handle = WindowHandle(*window);
  int calls = 0;
  window->SetDestroyHandler([&calls] { ++calls; });
  // Destruction started by the object itself takes the native window down without calling the
  // destroy handler.
  window.reset();
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(0, calls);
}

TEST(TopLevelWindow, MayBeDeletedByItsOwnDestroyHandler) {
  auto window = NewWindow(640, 480);
  ASSERT_NE(nullptr, window);
  window->ShowWatermark("learner");
  const HWND handle = WindowHandle(*window);
  // With the watermark shown, the window also has an owned layer; the handler frees the object
  // holding both while DestroyWindow is still running, and by the next line the pointer is already
  // null.
  window->SetDestroyHandler([&window] { window.reset(); });
  DestroyWindow(handle);
  EXPECT_EQ(nullptr, window);
  EXPECT_FALSE(IsWindow(handle));
}

TEST(TopLevelWindow, HidesItsContentWhileMinimised) {
  const auto window = NewWindow(800, 600);
  ASSERT_NE(nullptr, window);
  const HWND handle = WindowHandle(*window);
  const UniqueWindow content = NewChild(handle, true);
  // Content its owner had hidden stays hidden.
  const UniqueWindow hidden = NewChild(handle, false);
  std::vector<bool> shown;
  WindowContentEvents events;
  events.shownChanged = [&shown](bool now) { shown.push_back(now); };
  SetWindowContentEvents(*window, std::move(events));

  ShowWindow(handle, SW_MINIMIZE);
  // Lets the minimise messages be handled before the state is checked.
  PumpFor(300ms);
  EXPECT_TRUE(window->IsMinimized());
  EXPECT_FALSE(IsWindowVisible(content.get()));

  ShowWindow(handle, SW_RESTORE);
  PumpFor(300ms);
  EXPECT_FALSE(window->IsMinimized());
  EXPECT_TRUE(IsWindowVisible(content.get()));
  EXPECT_FALSE(IsWindowVisible(hidden.get()));
  // One report per change: false on minimise, true on restore, and nothing for the child that was
  // never shown.
  EXPECT_THAT(shown, ::testing::ElementsAre(false, true));
}

TEST(TopLevelWindow, FullScreenCoversTheMonitorAndLeavingItRestoresTheFrame) {
  const auto window = NewWindow(1280, 720);
  ASSERT_NE(nullptr, window);
  const HWND handle = WindowHandle(*window);
  std::vector<SIZE> resized;
  WindowContentEvents events;
  events.resized = [&resized](int width, int height) { resized.push_back({width, height}); };
  SetWindowContentEvents(*window, std::move(events));
  // Lets the first size settle before the framed rectangle is recorded for comparison later.
  PumpFor(200ms);
  const RECT framed = FrameOf(handle);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  // Full screen is expected to cover the monitor nearest the window.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor));

  window->SetFullscreen(true);
  PumpFor(200ms);
  EXPECT_TRUE(SameRect(monitor.rcMonitor, FrameOf(handle)));
  EXPECT_EQ(0, GetWindowLongPtrW(handle, GWL_STYLE) & WS_CAPTION);
  // A size asked for in full screen is the framed window's.
  window->Resize(900, 500);
  PumpFor(200ms);
  EXPECT_TRUE(SameRect(monitor.rcMonitor, FrameOf(handle)));

  window->SetFullscreen(false);
  PumpFor(200ms);
  const RECT back = FrameOf(handle);
  EXPECT_EQ(framed.left, back.left);
  EXPECT_EQ(framed.top, back.top);
  EXPECT_EQ(900, SizeOf(back).cx);
  EXPECT_EQ(500, SizeOf(back).cy);
  EXPECT_EQ(WS_CAPTION, GetWindowLongPtrW(handle, GWL_STYLE) & WS_CAPTION);

  window->Resize(800, 600);
  PumpFor(200ms);
  EXPECT_EQ(800, SizeOf(FrameOf(handle)).cx);
  EXPECT_EQ(600, SizeOf(FrameOf(handle)).cy);
  RECT client{};
  GetClientRect(handle, &client);
  ASSERT_FALSE(resized.empty());
  // `resized` reports the client size (GetClientRect's origin is 0, 0), not the 800 by 600 frame.
  EXPECT_EQ(client.right, resized.back().cx);
  EXPECT_EQ(client.bottom, resized.back().cy);
}

// Returns the first window on this thread owned by `owner`, or null. The lambda captures nothing
// so it converts to a callback, and the search state travels through the LPARAM; returning FALSE
// stops the enumeration once a match is found.
HWND OwnedLayer(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetWindow(window, GW_OWNER) != s->owner) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(TopLevelWindow, DrawsTheWatermarkInAClickThroughLayerOverItsContent) {
  const auto window = NewWindow(1280, 720);
  ASSERT_NE(nullptr, window);
  const HWND handle = WindowHandle(*window);
  RECT client{};
  GetClientRect(handle, &client);
  // Content that takes clicks (a plain static control lets them through).
  const UniqueWindow content(CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                                             0, 0, client.right, client.bottom, handle, nullptr,
                                             GetModuleHandleW(nullptr), nullptr));
  window->ShowWatermark("learner-1042 Mivora Test");
  PumpFor(500ms);

  const HWND layer = OwnedLayer(handle);
  ASSERT_NE(nullptr, layer);
  EXPECT_TRUE(IsWindowVisible(layer));
  const LONG_PTR extended = GetWindowLongPtrW(layer, GWL_EXSTYLE);
  // A layered window that also has WS_EX_TRANSPARENT is skipped by hit testing, so clicks reach
  // the windows beneath it.
  EXPECT_EQ(WS_EX_LAYERED | WS_EX_TRANSPARENT, extended & (WS_EX_LAYERED | WS_EX_TRANSPARENT));
  EXPECT_TRUE(SameRect(ClientAreaOnScreen(handle), FrameOf(layer)));
  // Clicks find the content under it.
  const RECT area = ClientAreaOnScreen(handle);
  const POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  // WindowFromPoint returns the deepest child under the point, so the content control is expected
  // rather than the top-level window.
  const HWND hit = WindowFromPoint(centre);
  EXPECT_EQ(content.get(), hit) << (hit == layer ? "the watermark took the point" : "");
  // Red glyphs over the content.
  const auto reddish = [](const win32_test::ScreenPixels& shot) {
    return std::count_if(shot.pixels.begin(), shot.pixels.end(), [](std::uint32_t pixel) {
      return win32_test::Red(pixel) > win32_test::Green(pixel) + 8 &&
             win32_test::Red(pixel) > win32_test::Blue(pixel) + 8;
    });
  };
  const win32_test::ScreenPixels shot = win32_test::CaptureWhen(
      area, [&](const win32_test::ScreenPixels& now) { return reddish(now) > 100; }, 5s);
  win32_test::KeepShot(shot, "watermark");
  EXPECT_GT(reddish(shot), 100);

  window->Resize(1000, 600);
  PumpFor(300ms);
  // The layer follows the client area after a resize.
  EXPECT_TRUE(SameRect(ClientAreaOnScreen(handle), FrameOf(layer)));

  ShowWindow(handle, SW_MINIMIZE);
  PumpFor(300ms);
  EXPECT_FALSE(IsWindowVisible(layer));
  ShowWindow(handle, SW_RESTORE);
  PumpFor(300ms);
  EXPECT_TRUE(IsWindowVisible(layer));

  // An empty text hides the layer.
  window->ShowWatermark("");
  PumpFor(100ms);
  EXPECT_FALSE(IsWindowVisible(layer));
}

TEST(TopLevelWindow, ClosesItsHostsOnItsOwnThreadWhenAnotherThreadAsks) {
  auto window = NewWindow(640, 480);
  ASSERT_NE(nullptr, window);
  const HWND handle = WindowHandle(*window);
  DWORD handled_on = 0;
  SetCloseHostsHandler(*window, [&handled_on] { handled_on = GetCurrentThreadId(); });
  // -1 means no answer yet, 1 true, 0 false; atomic because the asker thread writes it while this
  // thread reads it.
  std::atomic<int> answered{-1};
  std::thread asker([&] { answered = RequestCloseHosts(handle, 7000ms) ? 1 : 0; });
  // The handler runs only while this thread pumps messages, so the pump must keep going while the
  // asker waits; 10 seconds outlasts the asker's 7-second limit.
  PumpUntil([&] { return answered != -1; }, 10s);
  asker.join();
  EXPECT_EQ(1, answered);
  EXPECT_EQ(GetCurrentThreadId(), handled_on);

  window.reset();
  // Once the window is destroyed its handle is no longer valid, and the request reports false.
  EXPECT_FALSE(RequestCloseHosts(handle, 1000ms));
}

int IconWidth(HICON icon) {
  // GetIconInfo hands the caller copies of the colour and mask bitmaps, which UniqueBitmap frees.
  // A monochrome icon has no colour bitmap, so the mask's width is used instead. Returns 0 when
  // the icon cannot be read.
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  const UniqueBitmap color(info.hbmColor);
  const UniqueBitmap mask(info.hbmMask);
  BITMAP bitmap{};
  GetObjectW(color ? color.get() : mask.get(), sizeof(bitmap), &bitmap);
  return bitmap.bmWidth;
}

TEST(TopLevelWindow, TakesTheDefaultIconsAtTheSystemSizes) {
  // The test program carries no icon of its own.
  SetDefaultWindowIcons({win32_test::SourceFile("resources/icons/tavrin-16.png"),
                         win32_test::SourceFile("resources/icons/no-such-icon.png"),
                         win32_test::SourceFile("resources/icons/tavrin-48.png"),
                         win32_test::SourceFile("resources/icons/tavrin-256.png")});
  // The missing file in the list must not stop the window from getting both icons.
  const auto window = NewWindow(640, 480);
  ASSERT_NE(nullptr, window);
  const HWND handle = WindowHandle(*window);
  const auto large = reinterpret_cast<HICON>(SendMessageW(handle, WM_GETICON, ICON_BIG, 0));
  const auto small = reinterpret_cast<HICON>(SendMessageW(handle, WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(nullptr, large);
  ASSERT_NE(nullptr, small);
  // From the 16, 48 and 256 pixel files, each icon must come out exactly at the system's size for
  // its kind.
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), IconWidth(large));
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), IconWidth(small));
}

}  // namespace
}  // namespace tavrin::platform
