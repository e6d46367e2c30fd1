// Environment, controller and view of one start-up attempt, the view's
// settings, and letting go of it all.
#include <windows.h>
// After windows.h:
#include <objbase.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/scrambled.h"
#include "common/text.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/webview2_host.h"
#include "platform/windows/webview2_runtime.h"

namespace tavrin::platform::WebView::webview2 {

using platform::webview2::MakeHandler;
using platform::webview2::QueryAs;
using platform::webview2::Share;

namespace {

// The engine's own switches the program sets, kept out of plain sight.
// Shared workers stay off, as on every system the player runs on; and the
// engine cannot even find the hosts under pin rules: every request of the
// pages to them is sent by the program over its pinned transport, so
// anything the engine would send there on its own (a WebSocket, a look-up
// ahead of time, a request its hook does not see) fails before it connects.
constexpr auto kSwitchA = Scramble("--disable-shared-workers");
constexpr auto kSwitchB = Scramble("--host-resolver-rules=");
// No background requests of the engine's own, no hyperlink-audit pings, no
// notifications or push, no HTTP/3 (and with it no WebTransport, which no
// request hook sees); lessons start their media without a click. Web
// security stays on: it is what keeps local files and other sites' frames
// out of a page's reach.
constexpr wchar_t kFixedArguments[] =
    L" --disable-background-networking --no-pings --disable-notifications --disable-quic"
    L" --autoplay-policy=no-user-gesture-required";
// The runtime version the SDK was built for.
constexpr wchar_t kTargetVersion[] = TAVRIN_WEBVIEW2_TARGET_VERSION;
// The view's background until its page paints.
constexpr COREWEBVIEW2_COLOR kBackground = {255, 0x12, 0x12, 0x12};

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

LPWSTR CopyForEngine(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy) std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

// The options the environment is made with: the browser's arguments and the
// folder for this host alone.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions2 {
 public:
  explicit EnvironmentOptions(std::wstring arguments) : arguments_(std::move(arguments)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions)) {
      *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    } else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions2)) {
      *object = static_cast<ICoreWebView2EnvironmentOptions2*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return Give(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return Give(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return Give(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL /*allow*/) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL /*value*/) override {
    return S_OK;
  }

 private:
  ~EnvironmentOptions() = default;

  static HRESULT Give(const std::wstring& text, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = CopyForEngine(text);
    return *value ? S_OK : E_OUTOFMEMORY;
  }

  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_version_ = kTargetVersion;
  std::atomic<ULONG> references_{1};
};

// A host name as the rules may carry it: nothing that could end the rule or
// the argument (the pin table comes from the network).
bool IsPlainHostName(const std::string& host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.') return false;
  for (const char c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string PinnedHostRules(const std::vector<PinEntry>& pins) {
  std::string rules;
  for (const PinEntry& entry : pins) {
    const std::string scope = AsciiLower(entry.scope);
    if (!IsPlainHostName(scope)) continue;
    for (const std::string& host : {scope, "*." + scope}) {
      if (!rules.empty()) rules += ",";
      rules += "MAP " + host + " ~NOTFOUND";
    }
  }
  return rules;
}

std::wstring BrowserArguments(const std::vector<PinEntry>& pins) {
  std::wstring arguments = WideFromUtf8(kSwitchA.Reveal());
  const std::string rules = PinnedHostRules(pins);
  if (!rules.empty()) arguments += L" " + WideFromUtf8(kSwitchB.Reveal() + "\"" + rules + "\"");
  return arguments + kFixedArguments;
}

namespace {

CreateEnvironmentFunction CreateEnvironment() {
  HMODULE loader = LoaderModule();
  if (!loader) return nullptr;
  return reinterpret_cast<CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
}

std::int32_t Failure(HRESULT result) {
  return FAILED(result) ? static_cast<std::int32_t>(result) : kFailed;
}

// The browser process ends on its own after the view goes: Close waits for
// it so that the next host finds the folder free.
void FollowBrowserExit(HostState& state) {
  state.browserExitHandlerRegistered = false;
  if (state.browserExited) ResetEvent(state.browserExited.get());
  auto environment5 =
      QueryAs<ICoreWebView2Environment5>(state.environment.get(), IID_ICoreWebView2Environment5);
  if (!environment5 || !state.browserExited) return;
  const HANDLE exited = state.browserExited.get();
  auto handler = MakeHandler<ICoreWebView2BrowserProcessExitedEventHandler>(
      IID_ICoreWebView2BrowserProcessExitedEventHandler,
      [exited](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
        SetEvent(exited);
        return S_OK;
      });
  state.browserExitHandlerRegistered =
      SUCCEEDED(environment5->add_BrowserProcessExited(handler.get(), &state.browserExitedToken));
}

HRESULT ControllerCreated(HostState& state, HRESULT result, ICoreWebView2Controller* created) {
  WebView2Host& host = state.host;
  if (FAILED(result) || !created) {
    host.AttemptCompleted(Failure(result), "CreateControllerCallback");
    return S_OK;
  }
  ComPtr<ICoreWebView2Controller> controller = Share(created);
  ICoreWebView2* raw_view = nullptr;
  const HRESULT got = controller->get_CoreWebView2(&raw_view);
  ComPtr<ICoreWebView2> view(raw_view);
  // The attempt may have ended meanwhile (the window closed): the late
  // controller is not kept.
  if (FAILED(got) || !view || !host.Initializing() || !state.parent) {
    controller->Close();
    if (FAILED(got) || !view) host.AttemptCompleted(Failure(got), "GetCoreWebView2");
    return S_OK;
  }
  state.controller = std::move(controller);
  state.view = std::move(view);
  if (auto controller2 =
          QueryAs<ICoreWebView2Controller2>(state.controller.get(), IID_ICoreWebView2Controller2)) {
    controller2->put_DefaultBackgroundColor(kBackground);
  }
  if (auto controller4 =
          QueryAs<ICoreWebView2Controller4>(state.controller.get(), IID_ICoreWebView2Controller4)) {
    controller4->put_AllowExternalDrop(FALSE);
  }
  // Nothing shows until the host is up.
  state.controller->put_IsVisible(FALSE);
  FitToParent(state);
  AddViewHandlers(state);
  AddRequestHandling(state);
  host.AttemptCompleted(0, "Complete");
  return S_OK;
}

HRESULT EnvironmentCreated(HostState& state, HRESULT result, ICoreWebView2Environment* created) {
  WebView2Host& host = state.host;
  if (FAILED(result) || !created) {
    host.AttemptCompleted(Failure(result), "CreateEnvironmentCallback");
    return S_OK;
  }
  if (!host.Initializing() || !state.parent) return S_OK;
  state.environment = Share(created);
  FollowBrowserExit(state);
  const std::shared_ptr<int> generation = state.generation;
  auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [&state, weak = std::weak_ptr<int>(generation)](HRESULT done,
                                                      ICoreWebView2Controller* controller) {
        if (weak.expired()) {
          if (controller) controller->Close();
          return S_OK;
        }
        return ControllerCreated(state, done, controller);
      });
  const HRESULT called =
      state.environment->CreateCoreWebView2Controller(state.parent, handler.get());
  if (FAILED(called)) host.AttemptCompleted(called, "CreateControllerCall");
  return S_OK;
}

}  // namespace

HostState::HostState(WebView2Host& host, PageRequestPolicyMaker policies)
    : host(host),
      policies(std::move(policies)),
      browserExited(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

HostState::~HostState() = default;

EngineStep StartEngine(HostState& state, const std::string& folder) {
  const std::wstring wide_folder = WideFromUtf8(folder);
  if (!SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", wide_folder.c_str())) {
    return {Failure(HRESULT_FROM_WIN32(GetLastError())), "SetUserDataFolderOverride"};
  }
  const std::wstring browser_folder = FixedRuntimeFolder();
  if (!browser_folder.empty() &&
      !SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", browser_folder.c_str())) {
    return {Failure(HRESULT_FROM_WIN32(GetLastError())), "SetBrowserFolderOverride"};
  }
  const std::wstring arguments = BrowserArguments(state.host.Pages().start.pins);
  SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", arguments.c_str());

  const CreateEnvironmentFunction create = CreateEnvironment();
  if (!create) return {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "CreateEnvironmentCall"};
  ComPtr<ICoreWebView2EnvironmentOptions> options(new EnvironmentOptions(arguments));
  const std::shared_ptr<int> generation = state.generation;
  auto handler = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [&state, weak = std::weak_ptr<int>(generation)](HRESULT done,
                                                      ICoreWebView2Environment* environment) {
        if (weak.expired()) return S_OK;
        return EnvironmentCreated(state, done, environment);
      });
  const HRESULT called = create(browser_folder.empty() ? nullptr : browser_folder.c_str(),
                                wide_folder.c_str(), options.get(), handler.get());
  if (FAILED(called)) return {called, "CreateEnvironmentCall"};
  return {0, ""};
}

void ReleaseEngine(HostState& state) {
  state.DropLater();
  state.answers.reset();
  // Each remover holds the object its handler was added to.
  for (const std::function<void()>& remove : state.removeHandlers) remove();
  state.removeHandlers.clear();
  if (state.controller) state.controller->Close();
  state.view.reset();
  state.controller.reset();
  state.scriptIds.clear();
  state.policy.reset();
  state.announcedMainDocument.clear();
  state.programDocument = {};
  state.startedUri.clear();
}

void ShutDownEngine(HostState& state, unsigned timeoutMs) {
  UINT32 process_id = 0;
  platform::UniqueKernelHandle process;
  if (state.view && SUCCEEDED(state.view->get_BrowserProcessId(&process_id)) && process_id != 0) {
    process.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  }
  ReleaseEngine(state);
  ComPtr<ICoreWebView2Environment5> environment5 =
      QueryAs<ICoreWebView2Environment5>(state.environment.get(), IID_ICoreWebView2Environment5);
  state.environment.reset();

  std::vector<HANDLE> handles;
  if (process) handles.push_back(process.get());
  if (state.browserExitHandlerRegistered && state.browserExited) {
    handles.push_back(state.browserExited.get());
  }
  if (!handles.empty() && timeoutMs != 0) {
    DWORD signalled = 0;
    CoWaitForMultipleHandles(COWAIT_DISPATCH_WINDOW_MESSAGES | COWAIT_DISPATCH_CALLS, timeoutMs,
                             static_cast<ULONG>(handles.size()), handles.data(), &signalled);
  }
  if (state.browserExitHandlerRegistered && environment5) {
    environment5->remove_BrowserProcessExited(state.browserExitedToken);
  }
  state.browserExitHandlerRegistered = false;
  StopWatchingParent(state);
}

void ApplySettings(HostState& state) {
  ICoreWebView2Settings* raw = nullptr;
  if (!state.view || FAILED(state.view->get_Settings(&raw)) || !raw) return;
  const ComPtr<ICoreWebView2Settings> settings(raw);
  settings->put_AreDevToolsEnabled(FALSE);
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  // The pages' messages reach the window through the engine's bridge; no
  // object of the program's is ever handed to a page.
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_AreHostObjectsAllowed(FALSE);
  if (auto settings3 = QueryAs<ICoreWebView2Settings3>(raw, IID_ICoreWebView2Settings3)) {
    settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  }
  if (auto settings4 = QueryAs<ICoreWebView2Settings4>(raw, IID_ICoreWebView2Settings4)) {
    settings4->put_IsPasswordAutosaveEnabled(FALSE);
    settings4->put_IsGeneralAutofillEnabled(FALSE);
  }
  if (auto settings5 = QueryAs<ICoreWebView2Settings5>(raw, IID_ICoreWebView2Settings5)) {
    settings5->put_IsPinchZoomEnabled(FALSE);
  }
  if (auto settings6 = QueryAs<ICoreWebView2Settings6>(raw, IID_ICoreWebView2Settings6)) {
    settings6->put_IsSwipeNavigationEnabled(FALSE);
  }
  if (auto settings7 = QueryAs<ICoreWebView2Settings7>(raw, IID_ICoreWebView2Settings7)) {
    settings7->put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS_NONE);
  }
  // The addresses the learner visits are not sent out for a reputation
  // check.
  if (auto settings8 = QueryAs<ICoreWebView2Settings8>(raw, IID_ICoreWebView2Settings8)) {
    settings8->put_IsReputationCheckingRequired(FALSE);
  }
}

}  // namespace tavrin::platform::WebView::webview2
