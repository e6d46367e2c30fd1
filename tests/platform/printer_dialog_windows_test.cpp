// The printer dialog on Win32, worked by a second thread as a user would:
// reading what it shows, choosing, clicking and pressing keys.
#include "platform/windows/printer_dialog_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/top_level_window.h"
#include "platform/windows/top_level_window_windows.h"
#include "win32_desktop_support.h"

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;

// Ids of the dialog's controls, looked up with GetDlgItem by Read, Click and the cases; an id the
// dialog lacks gives a null handle, and its text reads back empty.
constexpr int kListId = 1001;
constexpr int kPrintId = 1002;
constexpr int kCancelId = 1003;
constexpr int kPromptId = 1004;
constexpr int kNoticeId = 1005;

// What the dialog showed when it came up.
struct DialogView {
  std::wstring title;
  std::wstring prompt;
  std::wstring notice;
  std::vector<std::wstring> items;
  // LB_ERR is what LB_GETCURSEL returns with nothing selected, so the default matches an empty
  // list.
  LRESULT selected = LB_ERR;
  LRESULT item_height = 0;
  bool list_visible = false;
  bool print_visible = false;
  bool notice_visible = false;
  std::wstring print_text;
  std::wstring cancel_text;
  // Stays true when RunDriven is given no owner, since Read then skips the check.
  bool owner_enabled = true;
};

// Polls every 20 ms for up to 10 s for a top-level window of the standard dialog class with this
// title, and returns null if none shows up.
HWND WaitForDialog() {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    if (const HWND dialog = FindWindowW(L"#32770", L"Select Printer")) return dialog;
    std::this_thread::sleep_for(20ms);
  }
  return nullptr;
}

// True as soon as the handle no longer names a window; false once `limit` has passed with the
// window still there.
bool WaitUntilGone(HWND dialog, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (IsWindow(dialog)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Reads from the driver thread while the dialog runs on the other thread, so it sees the dialog as
// it first came up.
DialogView Read(HWND dialog, HWND owner) {
  DialogView view;
  view.title = win32_test::TextOf(dialog);
  view.prompt = win32_test::TextOf(GetDlgItem(dialog, kPromptId));
  view.notice = win32_test::TextOf(GetDlgItem(dialog, kNoticeId));
  const HWND list = GetDlgItem(dialog, kListId);
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t item[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    view.items.emplace_back(item);
  }
  view.selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  view.item_height = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
  view.list_visible = IsWindowVisible(list) != 0;
  view.print_visible = IsWindowVisible(GetDlgItem(dialog, kPrintId)) != 0;
  view.notice_visible = IsWindowVisible(GetDlgItem(dialog, kNoticeId)) != 0;
  view.print_text = win32_test::TextOf(GetDlgItem(dialog, kPrintId));
  view.cancel_text = win32_test::TextOf(GetDlgItem(dialog, kCancelId));
  // Read only when an owner was given, so the default true holds for ownerless runs.
  if (owner != nullptr) view.owner_enabled = IsWindowEnabled(owner) != 0;
  return view;
}

// Posted rather than sent, so the driver thread does not block while the dialog thread handles the
// click and ends its modal loop.
void Click(HWND dialog, int id) {
  PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// lParam 1 is a repeat count of one; 0xC0000001 also sets the previous-state and transition bits
// that a key release carries.
void Key(HWND target, WPARAM key) {
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// Posts the four messages of a real double click at the centre of the item, in the list's client
// coordinates. For an item rect of {0, 44, 200, 88}, the point is (100, 66).
void DoubleClickItem(HWND dialog, int index) {
  const HWND list = GetDlgItem(dialog, kListId);
  RECT item{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
}

// `found` stays false when no dialog appeared within 10 s, and `view` then keeps its defaults.
struct DrivenRun {
  std::string chosen;
  DialogView view;
  bool found = false;
  // The dialog was still open after `act` and had to be cancelled.
  bool left_open = false;
};

// Runs the dialog on this thread while another thread reads it and acts.
DrivenRun RunDriven(HWND owner, const std::vector<PrinterInfo>& printers,
                    const std::function<void(HWND dialog)>& act,
                    std::chrono::milliseconds patience = 5s) {
  DrivenRun run;
  // RunPrinterDialog blocks this thread until the dialog ends, so all reading and acting happens
  // on this driver thread.
  std::thread driver([&] {
    const HWND dialog = WaitForDialog();
    if (dialog == nullptr) return;
    run.found = true;
    run.view = Read(dialog, owner);
    act(dialog);
    // Never leave the test waiting on an open dialog.
    if (!WaitUntilGone(dialog, patience)) {
      run.left_open = true;
      // Posts the Cancel command so RunPrinterDialog returns and the join below can finish.
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  // The empty string stands for no printer chosen, as the cancel cases expect.
  run.chosen = RunPrinterDialog(owner, printers);
  driver.join();
  return run;
}

// Kept in the given order in the list, so "beta" stays after "Alpha" and "Office Laser" stays
// first.
const std::vector<PrinterInfo> kPrinters = {
    {"Office Laser", true}, {"Alpha", false}, {"beta", false}};

TEST(PrinterDialog, ListsThePrintersInTheGivenOrderAndPrintsToTheSelectedOne) {
  const auto owner = TopLevelWindow::Create({"Tavrin V 4.15.0", 800, 600, "TavrinWindow"});
  ASSERT_NE(nullptr, owner);
  const HWND owner_window = WindowHandle(*owner);
  const DrivenRun run = RunDriven(owner_window, kPrinters, [](HWND dialog) {
    RECT frame{};
    GetWindowRect(dialog, &frame);
    win32_test::KeepShot(win32_test::CaptureScreen(frame), "printer-dialog");
    // Index 2 is "beta", so the Print click below returns that name.
    SendDlgItemMessageW(dialog, kListId, LB_SETCURSEL, 2, 0);
    Click(dialog, kPrintId);
  });
  ASSERT_TRUE(run.found);
  EXPECT_FALSE(run.left_open);
  EXPECT_EQ("beta", run.chosen);

  const DialogView& view = run.view;
  EXPECT_EQ(L"Select Printer", view.title);
  EXPECT_EQ(L"Select a printer to print this page:", view.prompt);
  EXPECT_THAT(view.items, testing::ElementsAre(L"Office Laser", L"Alpha", L"beta"));
  EXPECT_EQ(0, view.selected);
  // Row height of the list, in pixels, as LB_GETITEMHEIGHT reports it.
  EXPECT_EQ(44, view.item_height);
  EXPECT_TRUE(view.list_visible);
  EXPECT_TRUE(view.print_visible);
  EXPECT_FALSE(view.notice_visible);
  EXPECT_EQ(L"Print", view.print_text);
  EXPECT_EQ(L"Cancel", view.cancel_text);
  // The window under it takes no input while it is open, and again after.
  EXPECT_FALSE(view.owner_enabled);
  // Read after RunDriven returns: closing the dialog enables the owner again.
  EXPECT_TRUE(IsWindowEnabled(owner_window));
}

TEST(PrinterDialog, EndsAsTheUserDoes) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    std::string chosen;
  };
  const Case cases[] = {
      {"print at once takes the first printer", [](HWND d) { Click(d, kPrintId); }, "Office Laser"},
      {"cancel", [](HWND d) { Click(d, kCancelId); }, ""},
      {"escape", [](HWND d) { Key(GetDlgItem(d, kListId), VK_ESCAPE); }, ""},
      {"double click prints to that printer", [](HWND d) { DoubleClickItem(d, 1); }, "Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DrivenRun run = RunDriven(nullptr, kPrinters, c.act);
    ASSERT_TRUE(run.found);
    EXPECT_FALSE(run.left_open);
    EXPECT_EQ(c.chosen, run.chosen);
  }
}

// Neither Enter on the list nor Enter on the dialog closes it. After 1.5 s RunDriven cancels it,
// so `left_open` is true and nothing is chosen.
TEST(PrinterDialog, IgnoresEnter) {
  const DrivenRun run = RunDriven(
      nullptr, kPrinters,
      [](HWND dialog) {
        Key(GetDlgItem(dialog, kListId), VK_RETURN);
        Key(dialog, VK_RETURN);
      },
      1500ms);
  ASSERT_TRUE(run.found);
  EXPECT_TRUE(run.left_open);
  EXPECT_EQ("", run.chosen);
}

// With an empty list, only the notice and Cancel are shown, and Cancel returns the empty string.
TEST(PrinterDialog, WithoutPrintersOffersOnlyTheNoticeAndCancel) {
  const DrivenRun run = RunDriven(nullptr, {}, [](HWND dialog) { Click(dialog, kCancelId); });
  ASSERT_TRUE(run.found);
  EXPECT_FALSE(run.left_open);
  EXPECT_EQ("", run.chosen);
  EXPECT_TRUE(run.view.notice_visible);
  EXPECT_EQ(L"No printers were found.\nPlease connect a printer and try again.", run.view.notice);
  EXPECT_FALSE(run.view.list_visible);
  EXPECT_FALSE(run.view.print_visible);
}

}  // namespace
}  // namespace tavrin::platform
