// The test's side of the stand-in engine: what the web host did to the
// engine's objects (every call, in order, and what each call left), and the
// engine's events, raised on the test's word with what the host then did
// with their arguments. The stand-in DLL, loaded as WebView2Loader.dll
// beside the test, gives it through its export TavrinStandInEngine; the test
// loads that same file by its full path, as the host does, so both see one
// engine. Texts are UTF-8. Main thread only, as the engine's objects are.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::standin {

struct Header {
  std::string name;
  std::string value;

  bool operator==(const Header&) const = default;
};

// One CreateCoreWebView2EnvironmentWithOptions call, as the engine saw it.
struct EnvironmentCall {
  std::optional<std::string> browserFolder;  // null: an installed runtime
  std::optional<std::string> userDataFolder;
  bool hadOptions = false;
  std::string additionalBrowserArguments;
  std::string language;
  std::string targetCompatibleBrowserVersion;
  bool allowSingleSignOn = false;
  // Unset when the options do not offer ICoreWebView2EnvironmentOptions2.
  std::optional<bool> exclusiveUserDataFolderAccess;
  // The process's variables that steer the runtime, at the call (unset:
  // not set).
  std::optional<std::string> userDataFolderVariable;
  std::optional<std::string> additionalArgumentsVariable;
  std::optional<std::string> browserFolderVariable;
  HRESULT answer = S_OK;  // what the call returned
};

struct ControllerState {
  HWND parent = nullptr;
  // The engine's own child window of parent: null once closed.
  HWND window = nullptr;
  RECT bounds{};
  bool visible = true;
  bool closed = false;
  std::optional<COREWEBVIEW2_COLOR> background;
  std::optional<bool> allowExternalDrop;
  int parentMovedNotices = 0;
};

// A navigation the host started.
struct Navigation {
  // "Navigate", "NavigateToString" or "NavigateWithWebResourceRequest".
  std::string how;
  std::string uri;  // the HTML for NavigateToString
  std::string method;
  std::vector<Header> headers;
  std::string body;
};

struct Script {
  std::string id;
  std::string text;
  bool removed = false;
};

struct ResourceFilter {
  std::string uri;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
  // Unset: added without source kinds (the ICoreWebView2 form).
  std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> sourceKinds;
  bool removed = false;
};

// A web resource response, read back in full.
struct Response {
  int status = 0;
  std::string reason;
  std::vector<Header> headers;
  std::string body;
  bool hasContent = false;
};

// A cookie of the engine's store.
struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // a leading dot changes nothing
  std::string path = "/";
};

struct PrintCall {
  std::string printerName;  // as the settings given to Print held it
  // Every put_ on the settings object the host made, in order ("Name=value").
  std::vector<std::string> settingsPut;
};

// What the host did with the arguments of one event raised, read after its
// handlers ran; Outcome() reads it again later (a deferral completes later).
struct Outcome {
  int ticket = 0;
  int handlersCalled = 0;
  bool cancel = false;
  bool handled = false;
  bool newWindowSet = false;
  COREWEBVIEW2_PERMISSION_STATE permission = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  bool deferralTaken = false;
  bool deferralCompleted = false;
  // The response the host put on a web resource request, if any.
  std::optional<Response> response;
  // The request as the host left it.
  std::string requestUri;
  std::string requestMethod;
  std::vector<Header> requestHeaders;
};

struct NavigationStart {
  std::string uri;
  bool userInitiated = true;
  bool redirected = false;
  std::vector<Header> headers;
  // Raised as FrameNavigationStarting: a nested frame's navigation.
  bool nestedFrame = false;
};

struct ResourceRequest {
  std::string uri;
  std::string method = "GET";
  std::vector<Header> headers;
  std::string body;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sourceKind =
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
};

class StandInEngine {
 public:
  // --- Knobs: how the engine answers from now on -----------------------------------------
  // Forgets every record and knob, and the objects of earlier tests.
  virtual void Reset() = 0;
  // Environment creation fails with hr: returned by the call itself, or
  // given to its completion handler.
  virtual void FailEnvironment(HRESULT hr, bool atCall) = 0;
  // Controller creation completes with hr and no controller.
  virtual void FailController(HRESULT hr) = 0;
  // Controllers come without a web view (get_CoreWebView2 gives null).
  virtual void ControllersWithoutWebView(bool without) = 0;
  // The web view's browser process id (0: none).
  virtual void SetBrowserProcessId(UINT32 id) = 0;
  // Closing a controller ends its browser: BrowserProcessExited follows
  // after delayMs (posted; never inside Close).
  virtual void ExitBrowserOnClose(bool exit, unsigned delayMs) = 0;
  // How Print completes.
  virtual void SetPrintResult(HRESULT hr, COREWEBVIEW2_PRINT_STATUS status) = 0;
  virtual void SetCanGoBack(bool canGoBack) = 0;
  // Puts a cookie in the engine's store, which its cookie manager answers
  // from.
  virtual void AddCookie(const Cookie& cookie) = 0;
  virtual void SetSource(const std::string& uri) = 0;

  // --- The record ---------------------------------------------------------------------------
  // Every call on the engine's objects, in order: "Object.Method args".
  virtual std::vector<std::string> Calls() const = 0;
  // What the runtime would not have taken: calls the engine answered
  // E_NOTIMPL (methods it does not stand in for), calls from another thread
  // than the one that made the environment (refused, as the runtime refuses
  // them), and changes to an event's arguments once the event was over
  // (dropped, as the runtime no longer reads them).
  virtual std::vector<std::string> UnansweredCalls() const = 0;
  virtual std::vector<EnvironmentCall> Environments() const = 0;
  virtual std::vector<ControllerState> Controllers() const = 0;
  // Every put_ on the current web view's settings, in order ("Name=value",
  // value 0 or 1 for flags).
  virtual std::vector<std::string> SettingsPut() const = 0;
  virtual std::vector<Navigation> Navigations() const = 0;
  virtual std::vector<Script> Scripts() const = 0;
  virtual std::vector<ResourceFilter> Filters() const = 0;
  virtual std::vector<std::string> PostedJson() const = 0;
  // Events with a handler on the current web view, its environment and its
  // frames, by name ("WebMessageReceived", "Frame.WebMessageReceived",
  // "Environment.BrowserProcessExited"), once per handler.
  virtual std::vector<std::string> Handlers() const = 0;
  virtual std::vector<PrintCall> Prints() const = 0;
  // BrowserProcessExited events delivered to handlers.
  virtual int BrowserExitsDelivered() const = 0;

  // --- Events on the current web view, raised now ---------------------------------------------
  virtual Outcome RaiseNavigationStarting(const NavigationStart& start) = 0;
  // Completes the last navigation started.
  virtual Outcome RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS error) = 0;
  virtual Outcome RaiseContentLoading(bool errorPage) = 0;
  // A message of the main frame's page: json is what it posted, as JSON.
  virtual Outcome RaiseWebMessage(const std::string& source, const std::string& json) = 0;
  // A nested frame comes up (FrameCreated): its number for the calls below.
  virtual int RaiseFrameCreated(const std::string& name) = 0;
  // A message of the page in a nested frame: only that frame's own
  // WebMessageReceived handlers get it.
  virtual Outcome RaiseFrameWebMessage(int frame, const std::string& source,
                                       const std::string& json) = 0;
  virtual Outcome RaiseNewWindowRequested(const std::string& uri, bool userInitiated) = 0;
  virtual Outcome RaisePermissionRequested(const std::string& uri,
                                           COREWEBVIEW2_PERMISSION_KIND kind,
                                           bool userInitiated) = 0;
  virtual Outcome RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                     COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exitCode) = 0;
  virtual Outcome RaiseWebResourceRequested(const ResourceRequest& request) = 0;
  virtual Outcome RaiseDownloadStarting(const std::string& uri) = 0;
  // The outcome of an event raised before, as it stands now.
  virtual Outcome OutcomeOf(int ticket) const = 0;

  // Runs the thread's messages until the deferral taken for ticket is
  // complete, at most timeoutMs; whether it completed.
  virtual bool AwaitDeferral(int ticket, unsigned timeoutMs) = 0;
  // Runs the thread's messages for ms.
  virtual void Pump(unsigned ms) = 0;

 protected:
  StandInEngine() = default;
  ~StandInEngine() = default;
};

// The export's name and type.
inline constexpr char kEngineExport[] = "TavrinStandInEngine";
using EngineExport = StandInEngine*(__cdecl*)();

}  // namespace tavrin::standin
