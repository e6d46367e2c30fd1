#include "controller.h"

#include <string>

#include "engine.h"
#include "environment.h"
#include "web_view.h"

namespace tavrin::standin {

namespace {

constexpr wchar_t kWindowClass[] = L"TavrinStandInBrowser";
// Every call after Close answers this, except Close itself, which turns it into S_OK.
constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// The page's place: painted in the background colour the host chose.
LRESULT CALLBACK BrowserWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null before CreateBrowserWindow stores the pointer and after Close or the destructor clear it.
  // In those cases every message goes to DefWindowProcW.
  auto* controller = reinterpret_cast<Controller*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_ERASEBKGND && controller != nullptr) {
    // With no colour set, the window is painted opaque white, and only R, G and B reach the brush.
    const COREWEBVIEW2_COLOR color =
        controller->State().background.value_or(COREWEBVIEW2_COLOR{255, 255, 255, 255});
    RECT area{};
    GetClientRect(window, &area);
    const HBRUSH brush = CreateSolidBrush(RGB(color.R, color.G, color.B));
    FillRect(reinterpret_cast<HDC>(wParam), &area, brush);
    DeleteObject(brush);
    return 1;
  }
  // WM_NCDESTROY is a window's last message, so clearing the pointer first keeps anything later
  // away from the controller. WindowGone then tells the controller its window was destroyed from
  // outside.
  if (message == WM_NCDESTROY && controller != nullptr) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    controller->WindowGone();
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateBrowserWindow(HWND parent, Controller* controller) {
  // A function-local static registers the class once per process. If registration fails,
  // registered stays 0 and every later creation returns null without retrying.
  static const ATOM registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = BrowserWindowProcedure;
    window_class.hInstance = ThisModule();
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kWindowClass;
    return RegisterClassExW(&window_class);
  }();
  if (registered == 0) return nullptr;
  // The window starts at zero size, and only put_Bounds gives it a place and size.
  const HWND window = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                      0, 0, 0, 0, parent, nullptr, ThisModule(), nullptr);
  if (window != nullptr) {
    // The pointer is stored only after creation returns, so messages sent during CreateWindowExW
    // find null and get default handling.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
  }
  return window;
}

// Gives left,top,right,bottom, so {10,20,110,220} becomes "10,20,110,220".
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

}  // namespace

// state_.window stays null if the class or window could not be created, and every method checks
// for that. With a WebView, the view holds its own environment reference and the engine receives
// another reference to the view.
Controller::Controller(ComPtr<Environment> environment, HWND parent, bool withWebView)
    : environment_(std::move(environment)) {
  state_.parent = parent;
  state_.window = CreateBrowserWindow(parent, this);
  if (withWebView) {
    view_ = Make<WebView>(Share(environment_.get()));
    TheEngine().Adopt(Share(view_.get()));
  }
}

Controller::~Controller() {
  // The pointer is cleared before DestroyWindow, so WM_NCDESTROY cannot call WindowGone on a
  // controller being destroyed.
  if (state_.window != nullptr) {
    SetWindowLongPtrW(state_.window, GWLP_USERDATA, 0);
    DestroyWindow(state_.window);
  }
}

// The engine is asked before the closed flag, so a call on the wrong thread answers
// RPC_E_WRONG_THREAD even after Close. The answer is written only when the call is refused.
bool Controller::Enter(const std::string& call, HRESULT& answer) {
  if (!TheEngine().Enter("Controller." + call)) {
    answer = RPC_E_WRONG_THREAD;
    return false;
  }
  if (state_.closed) {
    answer = kClosed;
    return false;
  }
  return true;
}

template <class Handler>
HRESULT Controller::Add(const char* event, Handler* handler, EventRegistrationToken* token) {
  HRESULT answer = S_OK;
  // Names the call, for example "add_GotFocus", and appends " (no token)" when token is null.
  // events_.Add then answers for that case.
  if (!Enter(std::string("add_") + event + (token ? "" : " (no token)"), answer)) return answer;
  return events_.Add(event, handler, token);
}

HRESULT Controller::Remove(const char* event, EventRegistrationToken token) {
  HRESULT answer = S_OK;
  if (!Enter(std::string("remove_") + event, answer)) return answer;
  return events_.Remove(event, token);
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  HRESULT answer = S_OK;
  if (!Enter("get_IsVisible", answer)) return answer;
  // The pointer is checked after Enter, so a null argument on a closed controller answers kClosed
  // rather than E_POINTER.
  if (visible == nullptr) return E_POINTER;
  *visible = state_.visible;
  return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  HRESULT answer = S_OK;
  if (!Enter("put_IsVisible " + std::to_string(visible), answer)) return answer;
  // Any nonzero BOOL counts as visible; put_IsVisible 2 stores true.
  state_.visible = visible != FALSE;
  if (state_.window != nullptr) ShowWindow(state_.window, state_.visible ? SW_SHOW : SW_HIDE);
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  HRESULT answer = S_OK;
  if (!Enter("get_Bounds", answer)) return answer;
  if (bounds == nullptr) return E_POINTER;
  *bounds = state_.bounds;
  return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  HRESULT answer = S_OK;
  if (!Enter("put_Bounds " + RectText(bounds), answer)) return answer;
  state_.bounds = bounds;
  if (state_.window != nullptr) {
    // The size is derived from bounds: {10,20,110,220} moves the window to 10,20 with a size of
    // 100 by 200.
    MoveWindow(state_.window, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, TRUE);
  }
  return S_OK;
}

HRESULT Controller::add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                          EventRegistrationToken* token) {
  return Add("ZoomFactorChanged", handler, token);
}

HRESULT Controller::remove_ZoomFactorChanged(EventRegistrationToken token) {
  return Remove("ZoomFactorChanged", token);
}

HRESULT Controller::add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                           EventRegistrationToken* token) {
  return Add("MoveFocusRequested", handler, token);
}

HRESULT Controller::remove_MoveFocusRequested(EventRegistrationToken token) {
  return Remove("MoveFocusRequested", token);
}

HRESULT Controller::add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                 EventRegistrationToken* token) {
  return Add("GotFocus", handler, token);
}

HRESULT Controller::remove_GotFocus(EventRegistrationToken token) {
  return Remove("GotFocus", token);
}

HRESULT Controller::add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                  EventRegistrationToken* token) {
  return Add("LostFocus", handler, token);
}

HRESULT Controller::remove_LostFocus(EventRegistrationToken token) {
  return Remove("LostFocus", token);
}

HRESULT Controller::add_AcceleratorKeyPressed(
    ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) {
  return Add("AcceleratorKeyPressed", handler, token);
}

HRESULT Controller::remove_AcceleratorKeyPressed(EventRegistrationToken token) {
  return Remove("AcceleratorKeyPressed", token);
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  HRESULT answer = S_OK;
  if (!Enter("get_ParentWindow", answer)) return answer;
  if (parent == nullptr) return E_POINTER;
  *parent = state_.parent;
  return S_OK;
}

HRESULT Controller::put_ParentWindow(HWND parent) {
  HRESULT answer = S_OK;
  if (!Enter("put_ParentWindow", answer)) return answer;
  // An invalid handle is refused before any state changes.
  if (!IsWindow(parent)) return E_INVALIDARG;
  state_.parent = parent;
  if (state_.window != nullptr) SetParent(state_.window, parent);
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  HRESULT answer = S_OK;
  if (!Enter("NotifyParentWindowPositionChanged", answer)) return answer;
  // The notice is only counted; nothing is moved.
  ++state_.parentMovedNotices;
  return S_OK;
}

// The view and its window go; the browser process ends later, on its own
// (when the test says it does), and its end comes from outside this thread.
HRESULT Controller::Close() {
  HRESULT answer = S_OK;
  // A second Close answers S_OK, but a wrong-thread refusal is passed through.
  if (!Enter("Close", answer)) return answer == kClosed ? S_OK : answer;
  // The flag is set first, so calls made while the view closes or the window is destroyed are
  // refused.
  state_.closed = true;
  if (view_) view_->Closed();
  if (state_.window != nullptr) {
    const HWND window = state_.window;
    // The pointer and handle are cleared before DestroyWindow, so WM_NCDESTROY skips WindowGone.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    state_.window = nullptr;
    DestroyWindow(window);
  }
  Engine& engine = TheEngine();
  if (engine.knobs().exitOnClose) {
    const UINT32 process = engine.knobs().browserProcessId;
    // Keep's copyable reference keeps the environment alive until the posted work runs. The
    // process id and delay are read when Close runs.
    engine.SendFromOutside(
        [environment = Keep(environment_.get()), process] { environment->BrowserExited(process); },
        engine.knobs().exitDelayMs);
  }
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** view) {
  HRESULT answer = S_OK;
  if (!Enter("get_CoreWebView2", answer)) return answer;
  // Without a WebView this hands out null and still answers S_OK.
  return GiveOut(view_.get(), view);
}

HRESULT Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
  HRESULT answer = S_OK;
  if (!Enter("get_DefaultBackgroundColor", answer)) return answer;
  if (color == nullptr) return E_POINTER;
  *color = state_.background.value_or(COREWEBVIEW2_COLOR{255, 255, 255, 255});
  return S_OK;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
  HRESULT answer = S_OK;
  if (!Enter("put_DefaultBackgroundColor " + std::to_string(color.A) + "," +
                 std::to_string(color.R) + "," + std::to_string(color.G) + "," +
                 std::to_string(color.B),
             answer)) {
    return answer;
  }
  // The runtime takes no colour between opaque and transparent.
  if (color.A != 0 && color.A != 255) return E_INVALIDARG;
  state_.background = color;
  // Erasing on invalidation makes WM_ERASEBKGND repaint with the new colour.
  if (state_.window != nullptr) InvalidateRect(state_.window, nullptr, TRUE);
  return S_OK;
}

HRESULT Controller::get_AllowExternalDrop(BOOL* allow) {
  HRESULT answer = S_OK;
  if (!Enter("get_AllowExternalDrop", answer)) return answer;
  if (allow == nullptr) return E_POINTER;
  *allow = state_.allowExternalDrop.value_or(true);
  return S_OK;
}

HRESULT Controller::put_AllowExternalDrop(BOOL allow) {
  HRESULT answer = S_OK;
  if (!Enter("put_AllowExternalDrop " + std::to_string(allow), answer)) return answer;
  state_.allowExternalDrop = allow != FALSE;
  return S_OK;
}

}  // namespace tavrin::standin
