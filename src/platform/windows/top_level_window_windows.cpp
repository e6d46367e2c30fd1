/*
 * Creates the Win32 window behind TopLevelWindow. Create registers the role's class and passes a
 * heap WindowState through CreateWindowExW, and the window procedure stores it in the window's
 * user data and reads it on each later message. The procedure paints a loading text and hides the
 * child windows and the watermark while the window is minimised or the machine suspends. It also
 * forwards size, move and visibility to the WindowContentEvents and runs the close-hosts and
 * destroy handlers. Win32TopLevelWindow owns the state, and its destructor and WM_DESTROY decide
 * between them who tears the window down; RequestCloseHosts lets other threads run the close-hosts
 * handler on the window's thread.
 */
#include "platform/windows/top_level_window_windows.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/windows/text_conversion.h"
#include "platform/windows/watermark_layer_windows.h"
#include "platform/windows/win32_handles.h"
#include "platform/windows/window_icons_windows.h"

namespace tavrin::platform {

namespace {

constexpr wchar_t kLoadingText[] = L"جاري التحميل... Loading...";
constexpr wchar_t kDefaultClass[] = L"TavrinWindow";
constexpr WORD kIconResource = 101;
// Marks the child windows this window hid itself, so that showing the
// content again never shows a child its owner had hidden.
constexpr wchar_t kHiddenByWindow[] = L"TavrinHiddenWithContent";

// Shared by the window procedure, through GWLP_USERDATA, and by Win32TopLevelWindow, which owns
// it; window becomes null at WM_NCDESTROY, which is how the object learns that the window is gone.
struct WindowState {
  HWND window = nullptr;
  // Set once WM_DESTROY arrived: the window is going, whatever runs now.
  bool destroying = false;
  std::function<void()> destroy_handler;
  std::function<void()> close_hosts_handler;
  WindowContentEvents content_events;
  std::unique_ptr<WatermarkLayer> watermark;
  // Starts true, so the first WM_SIZE's SetContentShown(true) changes nothing; it changes only
  // through SetContentShown.
  bool content_shown = true;
  bool fullscreen = false;
  // The framed style and placement are saved on entering full screen and restored on leaving it;
  // Resize edits the saved placement while the window is full screen.
  LONG_PTR framed_style = 0;
  WINDOWPLACEMENT framed_placement{};
};

// Nothing may unwind into the system's dispatch of a message.
template <class Handler, class... Args>
void Call(const Handler& handler, Args... args) {
  if (!handler) return;
  try {
    handler(args...);
  } catch (...) {
  }
}

void PaintLoadingText(HWND window) {
  PAINTSTRUCT paint;
  // EndPaint runs whether or not a DC came back, so each BeginPaint is paired.
  const HDC dc = BeginPaint(window, &paint);
  if (dc != nullptr) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(200, 200, 200));
    const UniqueFont font(CreateFontW(24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
    RECT client;
    GetClientRect(window, &client);
    if (font) {
      // Declared after font, selected is destroyed first, so the DC lets go of the font before
      // UniqueFont frees it.
      const ScopedSelection selected(dc, font.get());
      // A length of -1 reads kLoadingText up to its terminator; DT_VCENTER takes effect only with
      // DT_SINGLELINE.
      DrawTextW(dc, kLoadingText, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  EndPaint(window, &paint);
}

BOOL CALLBACK HideOrShowChild(HWND child, LPARAM data) {
  const auto* state = reinterpret_cast<const WindowState*>(data);
  // Only the window's own children: theirs follow them.
  if (GetAncestor(child, GA_PARENT) != state->window) return TRUE;
  if (!state->content_shown) {
    if (IsWindowVisible(child) == 0) return TRUE;
    SetPropW(child, kHiddenByWindow, reinterpret_cast<HANDLE>(1));
    ShowWindow(child, SW_HIDE);
  } else if (RemovePropW(child, kHiddenByWindow) != nullptr) {
    ShowWindow(child, SW_SHOWNA);
  }
  return TRUE;
}

void SetContentShown(WindowState& state, bool shown) {
  // WM_SIZE comes on every resize, so a state that is already current does nothing and
  // shownChanged fires only on a real change.
  if (state.content_shown == shown) return;
  state.content_shown = shown;
  // HideOrShowChild reads content_shown through the pointer, so it must already hold the new value
  // here.
  EnumChildWindows(state.window, HideOrShowChild, reinterpret_cast<LPARAM>(&state));
  if (state.watermark) state.watermark->SetShown(shown);
  Call(state.content_events.shownChanged, shown);
}

LRESULT CALLBACK TopLevelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message to carry the CREATESTRUCTW; storing the state here lets every
  // later message find it, while earlier ones such as WM_GETMINMAXINFO see null and go to
  // DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* created =
        static_cast<WindowState*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);

  switch (message) {
    case WM_PAINT:
      PaintLoadingText(window);
      return 0;
    case WM_SIZE: {
      // A minimised window's client area is empty, so that size never reaches resized.
      if (wParam == SIZE_MINIMIZED) {
        SetContentShown(*state, false);
        return 0;
      }
      const int width = LOWORD(lParam);
      const int height = HIWORD(lParam);
      // A restore comes as SIZE_RESTORED with the real size, say 1280 by 720: resized runs, the
      // watermark is moved into place, and then the content shows again.
      if (width >= 1 && height >= 1) Call(state->content_events.resized, width, height);
      if (state->watermark) state->watermark->Follow();
      SetContentShown(*state, true);
      return 0;
    }
    // These break rather than return, so DefWindowProcW still handles the move.
    case WM_MOVE:
      if (state->watermark) state->watermark->Follow();
      Call(state->content_events.moved);
      break;
    case WM_MOVING:
      Call(state->content_events.moved);
      break;
    case WM_ACTIVATEAPP:
      // Activation while the window is still minimised must not bring the content back.
      if (wParam != FALSE && IsIconic(window) == 0) SetContentShown(*state, true);
      break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMSUSPEND) {
        SetContentShown(*state, false);
      } else if ((wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMEAUTOMATIC) &&
                 IsIconic(window) == 0) {
        SetContentShown(*state, true);
      }
      return TRUE;
    // RequestCloseHosts sends this message rather than posting it, so the handler runs on this
    // thread and the 0 returned is the answer the sender receives.
    case kCloseHostsMessage:
      Call(state->close_hosts_handler);
      return 0;
    case WM_DESTROY: {
      // Set before the handler runs, so IsAlive is already false if the handler calls into the
      // object, and a destructor run from the handler knows not to call DestroyWindow.
      state->destroying = true;
      // The handler may delete the window's object: nothing of it is touched
      // after the call.
      std::function<void()> handler = std::exchange(state->destroy_handler, nullptr);
      Call(handler);
      return 0;
    }
    case WM_NCDESTROY:
      // The handle is invalid after this; clearing it makes IsAlive false, and clearing the user
      // data sends any stray later message straight to DefWindowProcW.
      state->window = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class Win32TopLevelWindow final : public TopLevelWindow {
 public:
  explicit Win32TopLevelWindow(std::unique_ptr<WindowState> state) : state_(std::move(state)) {}

  // Three cases: the window already went (window is null), the object is deleted from inside its
  // own destroy handler, or it is deleted while the window lives.
  ~Win32TopLevelWindow() override {
    const HWND window = state_->window;
    if (window == nullptr) return;
    if (state_->destroying) {
      // Deleted from its own destroy handler: the window finishes going
      // without this state (the watermark's window went before it).
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return;
    }
    // Cleared so the WM_DESTROY from DestroyWindow does not call back into an object that is being
    // deleted.
    state_->destroy_handler = nullptr;
    DestroyWindow(window);
  }

  void SetDestroyHandler(std::function<void()> handler) override {
    state_->destroy_handler = std::move(handler);
  }

  void BringToFront() override {
    if (!IsAlive()) return;
    const HWND window = state_->window;
    // SW_RESTORE returns a minimised window to its previous size and place; SW_SHOW suffices
    // otherwise.
    ShowWindow(window, IsIconic(window) != 0 ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
    // On top of the others for a moment, without staying above them.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }

  bool IsAlive() const override { return state_->window != nullptr && !state_->destroying; }

  void SetFullscreen(bool fullscreen) override {
    // A repeated request does nothing, so the saved framed style is never overwritten with the
    // borderless one.
    if (!IsAlive() || fullscreen == state_->fullscreen) return;
    const HWND window = state_->window;
    if (fullscreen) {
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      WINDOWPLACEMENT placement{};
      placement.length = sizeof(placement);
      // If either query fails, nothing has changed yet and the window stays framed.
      if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) ||
          !GetWindowPlacement(window, &placement)) {
        return;
      }
      state_->framed_placement = placement;
      state_->framed_style = GetWindowLongPtrW(window, GWL_STYLE);
      state_->fullscreen = true;
      // Dropping WS_OVERLAPPEDWINDOW removes the caption and sizing frame; SWP_FRAMECHANGED has
      // the frame recomputed, and the window then covers the whole monitor, task bar included,
      // such as 0,0 to 1920,1080.
      SetWindowLongPtrW(window, GWL_STYLE, state_->framed_style & ~WS_OVERLAPPEDWINDOW);
      const RECT& area = monitor.rcMonitor;
      SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                   area.bottom - area.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    } else {
      state_->fullscreen = false;
      SetWindowLongPtrW(window, GWL_STYLE, state_->framed_style);
      // The style goes back first, then the saved placement, a maximised state included, then the
      // frame is recomputed.
      SetWindowPlacement(window, &state_->framed_placement);
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
  }

  void Resize(int width, int height) override {
    if (!IsAlive() || width < 1 || height < 1) return;
    if (state_->fullscreen) {
      // The framed window gets the size when it leaves full screen.
      RECT& framed = state_->framed_placement.rcNormalPosition;
      // Only the saved normal rectangle changes: a saved {100,100,900,700} with Resize(1024, 768)
      // becomes {100,100,1124,868}, applied by SetFullscreen(false).
      framed.right = framed.left + width;
      framed.bottom = framed.top + height;
      return;
    }
    // This is the outer size with the frame, not the client area that resized reports.
    SetWindowPos(state_->window, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  bool IsMinimized() const override { return IsAlive() && IsIconic(state_->window) != 0; }

  void ShowWatermark(const std::string& text) override {
    if (!IsAlive()) return;
    if (!state_->watermark) {
      if (text.empty()) return;
      // The layer is made only when non-empty text arrives, and it takes the current visibility,
      // so a watermark set while minimised stays hidden.
      state_->watermark = WatermarkLayer::Create(state_->window);
      if (!state_->watermark) return;
      state_->watermark->SetShown(state_->content_shown);
    }
    // Empty text on an existing layer hides it through the layer's visibility check.
    state_->watermark->SetText(WideFromUtf8(text));
  }

  void* NativeContainer() const override { return IsAlive() ? state_->window : nullptr; }

  WindowState& State() { return *state_; }

 private:
  std::unique_ptr<WindowState> state_;
};

}  // namespace

std::unique_ptr<TopLevelWindow> TopLevelWindow::Create(const Options& options) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring class_name = options.role.empty() ? kDefaultClass : WideFromUtf8(options.role);
  // The executable's own icon; a program without one gets the icons of
  // SetDefaultWindowIcons below.
  const HICON class_icon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = TopLevelWindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = class_icon;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = class_name.c_str();
  // A second window of the role finds its class registered.
  RegisterClassExW(&window_class);

  auto state = std::make_unique<WindowState>();
  // A width or height of 0 or less lets the system choose.
  const int width = options.width > 0 ? options.width : CW_USEDEFAULT;
  const int height = options.height > 0 ? options.height : CW_USEDEFAULT;
  // state.get() reaches TopLevelWindowProc as lpCreateParams during this call; the state stays
  // owned here and moves to the window object only once creation succeeded.
  const HWND window =
      CreateWindowExW(WS_EX_APPWINDOW, class_name.c_str(), WideFromUtf8(options.title).c_str(),
                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, width, height,
                      nullptr, nullptr, instance, state.get());
  if (window == nullptr) return nullptr;
  // With no icon in the class, the icons are set on this window itself.
  if (class_icon == nullptr) ApplyDefaultWindowIcons(window);
  // Sends WM_PAINT at once, so the loading text shows before the caller starts filling the window.
  UpdateWindow(window);
  return std::make_unique<Win32TopLevelWindow>(std::move(state));
}

HWND WindowHandle(const TopLevelWindow& window) {
  return static_cast<HWND>(window.NativeContainer());
}

void SetWindowContentEvents(TopLevelWindow& window, WindowContentEvents events) {
  // Only windows made by Create have a WindowState; any other TopLevelWindow is left as it is.
  if (auto* win32 = dynamic_cast<Win32TopLevelWindow*>(&window)) {
    win32->State().content_events = std::move(events);
  }
}

void SetCloseHostsHandler(TopLevelWindow& window, std::function<void()> handler) {
  if (auto* win32 = dynamic_cast<Win32TopLevelWindow*>(&window)) {
    win32->State().close_hosts_handler = std::move(handler);
  }
}

bool RequestCloseHosts(HWND window, std::chrono::milliseconds timeout) {
  if (window == nullptr || IsWindow(window) == 0) return false;
  DWORD_PTR answer = 0;
  // SMTO_ABORTIFHUNG gives up at once on a window the system considers hung, and SMTO_BLOCK keeps
  // this thread from handling other messages while it waits; a nonzero result means the handler
  // ran.
  return SendMessageTimeoutW(window, kCloseHostsMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                             static_cast<UINT>(timeout.count()), &answer) != 0;
}

}  // namespace tavrin::platform
