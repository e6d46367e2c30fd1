// The updater's progress window on Win32, as a user sees it, on a real
// display under Wine.
#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/progress_window.h"
#include "win32_desktop_support.h"

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;
using win32_test::ClassOf;
using win32_test::TextOf;

constexpr char kTitle[] = "Update in Progress / التحديث قيد التنفيذ";
constexpr char kStatus[] =
    "Downloading latest version... Please wait.\nجارٍ تنزيل أحدث إصدار... يرجى الانتظار.";
constexpr char kFailed[] = "Update failed.\nفشل التحديث.";

// The first call only measures the length in wide characters, and the second fills a string of
// that length. Empty text gives a length of 0 and an empty string.
std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

struct Child {
  HWND window;
  RECT box;  // in the parent's client coordinates
};

std::vector<Child> ChildrenOf(HWND parent) {
  std::vector<Child> children;
  // GW_CHILD then GW_HWNDNEXT walks only the direct children, in z-order, which is why they are
  // sorted by position afterwards.
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT box{};
    GetWindowRect(child, &box);
    // Treats the RECT as two POINTs, top-left and bottom-right. A null source window means screen
    // coordinates, so both corners end up in the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
    children.push_back({child, box});
  }
  // From the top of the window down.
  std::sort(children.begin(), children.end(),
            [](const Child& a, const Child& b) { return a.box.top < b.box.top; });
  return children;
}

TEST(ProgressWindow, ShowsTheTitleStatusAndMarqueeInAFixedTopmostWindowCentred) {
  ASSERT_TRUE(OpenGraphicalSession());
  ProgressWindow progress(kTitle, kStatus);
  // Gives the window 200 ms of message handling before it is looked up by its exact title.
  progress.Pump(200ms);
  const HWND window = FindWindowW(nullptr, Wide(kTitle).c_str());
  ASSERT_NE(nullptr, window);
  EXPECT_TRUE(IsWindowVisible(window));

  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_EQ(440, frame.right - frame.left);
  EXPECT_EQ(200, frame.bottom - frame.top);
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // Centred in the work area with integer division. For a work area 0 to 1024 wide, left is (1024
  // - 440) / 2 = 292.
  EXPECT_EQ(area.left + (area.right - area.left - 440) / 2, frame.left);
  EXPECT_EQ(area.top + (area.bottom - area.top - 200) / 2, frame.top);

  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_NE(0, extended & WS_EX_TOPMOST);
  EXPECT_EQ(WS_CAPTION | WS_SYSMENU, style & (WS_CAPTION | WS_SYSMENU));
  // A fixed frame, with neither a minimise nor a maximise box.
  EXPECT_EQ(0, style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_NE(0, extended & WS_EX_DLGMODALFRAME);

  // The two labels and the bar, where a user sees them.
  struct Expected {
    const wchar_t* window_class;
    std::wstring text;
    RECT box;
  };
  // Listed in the same top-to-bottom order that ChildrenOf sorts into, with boxes in client
  // coordinates. For example, the status label spans 45 to 87.
  const Expected expected[] = {
      {L"Static", Wide(kTitle), {20, 15, 420, 40}},
      {L"Static", Wide(kStatus), {20, 45, 420, 87}},
      {L"msctls_progress32", L"", {25, 100, 405, 120}},
  };
  const std::vector<Child> children = ChildrenOf(window);
  ASSERT_EQ(3u, children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    // Class names are compared without regard to case.
    EXPECT_EQ(0, _wcsicmp(expected[i].window_class, ClassOf(children[i].window).c_str()));
    EXPECT_EQ(expected[i].text, TextOf(children[i].window));
    EXPECT_EQ(expected[i].box.left, children[i].box.left);
    EXPECT_EQ(expected[i].box.top, children[i].box.top);
    EXPECT_EQ(expected[i].box.right, children[i].box.right);
    EXPECT_EQ(expected[i].box.bottom, children[i].box.bottom);
    EXPECT_TRUE(IsWindowVisible(children[i].window));
  }
  // After the sort, the bar is the third child, the one whose top is 100.
  const HWND bar = children[2].window;
  EXPECT_NE(0, GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE);

  win32_test::KeepShot(win32_test::CaptureScreen(frame), "progress-window");

  // A close request does not end the update.
  SendMessageW(window, WM_CLOSE, 0, 0);
  // SendMessageW returns only after WM_CLOSE has been handled, so the window must still exist at
  // this point.
  EXPECT_TRUE(IsWindow(window));

  progress.SetStatus(kFailed);
  progress.MarkStatusAsError();
  progress.HideProgressBar();
  progress.Pump(100ms);
  // The status label handle taken before the failure is read again, so the new text must replace
  // the old in the same label rather than in a new window.
  EXPECT_EQ(Wide(kFailed), TextOf(children[1].window));
  EXPECT_FALSE(IsWindowVisible(bar));
  win32_test::KeepShot(win32_test::CaptureScreen(frame), "progress-window-failed");

  progress.Close();
  EXPECT_FALSE(IsWindow(window));
  progress.Close();  // once is enough
}

}  // namespace
}  // namespace tavrin::platform
