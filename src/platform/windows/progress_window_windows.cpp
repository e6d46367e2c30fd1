// The updater's window on Win32: a fixed dialog frame with two drawn labels
// and a marquee bar of the common controls.
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <chrono>
#include <thread>

#include "platform/display.h"
#include "platform/progress_window.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

// The class is registered once per process; RegisterWindowClass also accepts an already registered
// class, so a later window in the same process reuses it.
constexpr wchar_t kWindowClass[] = L"TavrinUpdaterProgress";
// Outer size of the window in pixels, used both to create it and to centre it on the work area.
constexpr int kWidth = 440;
constexpr int kHeight = 200;
// Control ids travel in the menu parameter of Child and come back as CtlID in WM_DRAWITEM, which
// is how DrawLabel tells the heading from the status line.
constexpr int kTitleId = 1;
constexpr int kStatusId = 2;
constexpr int kBarId = 3;
// Milliseconds between marquee steps, sent as the lParam of PBM_SETMARQUEE.
constexpr UINT kMarqueeIntervalMs = 30;
constexpr COLORREF kBackground = RGB(26, 26, 46);
constexpr COLORREF kTitleColor = RGB(233, 69, 96);
constexpr COLORREF kStatusColor = RGB(255, 255, 255);
constexpr COLORREF kErrorColor = RGB(255, 100, 100);
constexpr wchar_t kFontFace[] = L"Segoe UI";

// Read by the window procedure through GWLP_USERDATA. It lives inside Widgets, so its address
// holds as long as widgets_ does. MarkStatusAsError changes status_color, which takes effect at
// the next draw.
struct Painting {
  UniqueBrush background{CreateSolidBrush(kBackground)};
  UniqueFont title_font;
  UniqueFont status_font;
  COLORREF status_color = kStatusColor;
};

// Converts points to a pixel height with the screen's vertical resolution, falling back to 96 when
// no screen DC is had: 11 points at 96 dpi gives MulDiv(11, 96, 72) = 15, and at 144 dpi gives 22.
// The negative height asks for the character height rather than the cell height.
UniqueFont PointFont(int points, int weight) {
  const UniqueScreenDc screen(GetDC(nullptr));
  const int pixels_per_inch = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
  return UniqueFont(CreateFontW(-MulDiv(points, pixels_per_inch, 72), 0, 0, 0, weight, FALSE, FALSE,
                                FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, kFontFace));
}

// The label's text centred both ways in its box, wrapped at its width.
void DrawLabel(const DRAWITEMSTRUCT& item, const Painting& painting) {
  // Any id but the title's draws as the status line, with the normal font and the current status
  // colour.
  const bool title = item.CtlID == kTitleId;
  // The fill covers what was drawn before, so a shorter new text leaves no trace of the old one.
  FillRect(item.hDC, &item.rcItem, painting.background.get());
  const int length = GetWindowTextLengthW(item.hwndItem);
  // One extra character holds the terminating NUL that GetWindowTextW writes; the resize then
  // drops it.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(item.hwndItem, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));

  const ScopedSelection font(item.hDC,
                             title ? painting.title_font.get() : painting.status_font.get());
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, title ? kTitleColor : painting.status_color);
  constexpr UINT kFormat = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
  RECT measured = item.rcItem;
  // DT_CALCRECT only measures: it lowers measured.bottom to the wrapped text's height at the box's
  // width, and draws nothing.
  DrawTextW(item.hDC, text.c_str(), length, &measured, kFormat | DT_CALCRECT);
  RECT box = item.rcItem;
  // Half the leftover height goes above the text. A 25-pixel box with 15 pixels of text gives a
  // spare of 10, so the top moves down 5. Text taller than its box starts at the top.
  const int spare = (box.bottom - box.top) - (measured.bottom - measured.top);
  if (spare > 0) box.top += spare / 2;
  DrawTextW(item.hDC, text.c_str(), length, &box, kFormat);
}

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until the constructor stores the Painting after CreateWindowExW. Messages arriving before
  // that fall through to DefWindowProcW.
  const auto* painting =
      reinterpret_cast<const Painting*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    // DefWindowProcW never sees WM_CLOSE, so the window goes away only through Close or the
    // destructor.
    case WM_CLOSE:
      // The update cannot be abandoned halfway: it always ends by starting
      // a player, and closes the window itself.
      return 0;
    case WM_ERASEBKGND:
      if (painting != nullptr) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, painting->background.get());
        // Returning 1 tells the system the background has been erased.
        return 1;
      }
      break;
    case WM_DRAWITEM:
      if (painting != nullptr) {
        DrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *painting);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The class sets no background brush, so the WM_ERASEBKGND case is what paints the window's
// background.
bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = ProgressWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_APPSTARTING);
  window_class.lpszClassName = kWindowClass;
  return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The RECT is read as x, y, width and height, not as edges: {20, 15, 400, 25} is 400 wide and 25
// tall at (20, 15).
HWND Child(HWND parent, const wchar_t* window_class, DWORD style, int id, RECT box) {
  return CreateWindowExW(0, window_class, L"", WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                         box.right, box.bottom, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

struct ProgressWindow::Widgets {
  Painting painting;
  UniqueWindow window;
  HWND status = nullptr;
  HWND bar = nullptr;
};

ProgressWindow::ProgressWindow(const std::string& title, const std::string& status)
    : widgets_(std::make_unique<Widgets>()) {
  // On any early return the widgets stay empty. SetStatus, HideProgressBar and Close then do
  // nothing, and Pump only sleeps.
  if (!HasGraphicalSession()) return;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The progress class must be registered before the marquee bar can be created.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  if (!RegisterWindowClass(instance)) return;

  Widgets& w = *widgets_;
  w.painting.title_font = PointFont(11, FW_BOLD);
  w.painting.status_font = PointFont(9, FW_NORMAL);

  // Centred on the work area of the main screen, as a dialog is.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // If the work area cannot be read, the whole screen stays. With an area 1920 wide from 0, left
  // is (1920 − 440) / 2 = 740.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int left = area.left + (area.right - area.left - kWidth) / 2;
  const int top = area.top + (area.bottom - area.top - kHeight) / 2;
  const std::wstring caption = WideFromUtf8(title);
  w.window = UniqueWindow(
      CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kWindowClass, caption.c_str(),
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, left, top, kWidth,
                      kHeight, nullptr, nullptr, instance, nullptr));
  if (!w.window) return;
  const HWND window = w.window.get();
  // Stored before the children are made, since their WM_DRAWITEM messages reach the procedure
  // right away.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&w.painting));

  const HWND heading = Child(window, WC_STATICW, SS_OWNERDRAW, kTitleId, {20, 15, 400, 25});
  w.status = Child(window, WC_STATICW, SS_OWNERDRAW, kStatusId, {20, 45, 400, 42});
  w.bar = Child(window, PROGRESS_CLASSW, PBS_MARQUEE, kBarId, {25, 100, 380, 20});
  SetWindowTextW(heading, caption.c_str());
  SetWindowTextW(w.status, WideFromUtf8(status).c_str());
  SendMessageW(w.bar, PBM_SETMARQUEE, TRUE, kMarqueeIntervalMs);

  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  // Handles the paint messages queued so far, so the window shows before the caller starts work
  // that does not pump.
  Pump(std::chrono::milliseconds(0));
}

ProgressWindow::~ProgressWindow() {
  Close();
}

void ProgressWindow::SetStatus(const std::string& text) {
  if (widgets_->status == nullptr) return;
  SetWindowTextW(widgets_->status, WideFromUtf8(text).c_str());
  // The status line is invalidated so it is drawn again through DrawLabel the next time messages
  // are pumped.
  InvalidateRect(widgets_->status, nullptr, TRUE);
}

void ProgressWindow::MarkStatusAsError() {
  // The colour is set even without a window; it takes effect at the next draw.
  widgets_->painting.status_color = kErrorColor;
  if (widgets_->status != nullptr) InvalidateRect(widgets_->status, nullptr, TRUE);
}

void ProgressWindow::HideProgressBar() {
  if (widgets_->bar == nullptr) return;
  SendMessageW(widgets_->bar, PBM_SETMARQUEE, FALSE, 0);
  ShowWindow(widgets_->bar, SW_HIDE);
}

// The window lives on the calling thread, so it paints and answers only while the caller keeps
// calling this.
void ProgressWindow::Pump(std::chrono::milliseconds duration) {
  if (!widgets_->window) {
    std::this_thread::sleep_for(duration);
    return;
  }
  // Whatever is already queued is handled even for a zero duration.
  const auto end = std::chrono::steady_clock::now() + duration;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The cast truncates, so 0.9 ms left counts as 0 and the loop ends.
    if (left.count() <= 0) return;
    // Wakes on new input or when the time is up, whichever comes first; the loop then drains the
    // queue again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
  }
}

// A second call returns at once. Clearing status and bar turns SetStatus and HideProgressBar into
// no-ops afterwards, and the last pump handles the messages the destruction leaves queued.
void ProgressWindow::Close() {
  Widgets& w = *widgets_;
  if (!w.window) return;
  HideProgressBar();
  w.window.reset();
  w.status = nullptr;
  w.bar = nullptr;
  Pump(std::chrono::milliseconds(0));
}

}  // namespace tavrin::platform
