// The embedded browser of one top-level window: a web view inside the
// window's container, its events forwarded to callback slots that the window
// code fills, and the request policy applied to every request of its pages
// (in the web process, see src/player/web_extension/). Whatever the host
// needs from the program (its pages' start data and content rules, the
// printers to offer, what a pin failure means) arrives as data or through
// these slots. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/page_requests.h"
#include "platform/printers.h"
#include "platform/web_view_types.h"

namespace tavrin::platform::WebView {

// The toolkit container the view is placed in. Opaque here: each floor's web
// host says what it takes.
struct NativeContainer;

// Failure codes of Initialize, in the 32-bit form the status text prints.
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t kFailed = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kAborted = static_cast<std::int32_t>(0x80004004u);
inline constexpr std::int32_t kPending = static_cast<std::int32_t>(0x8000000Au);
// An operating-system error number as a failure code.
std::int32_t FailureFromErrno(int error);

// Why a navigation did not complete.
enum class NavigationError {
  kNone,
  kCanceled,     // refused by a navigation rule, stopped, or replaced by another
  kCertificate,  // the server's certificate was refused
  kNetwork,      // name resolution, connection or transfer failed
  kOther,
};

// Why the page went away without the program asking.
enum class ProcessGone {
  kWebProcessCrashed,  // crashed, or killed from outside
  kWebProcessMemory,   // ended by the engine for going over its memory limit
  kNetworkProcess,     // the process the pages load through ended
};

// Where the reload action of a page shown with ShowLocalPage leads: a link
// to it, followed on a click of the user, reaches onLocalPageReload.
inline constexpr char kLocalPageReloadUri[] = "tavrin-local:reload";

// Why Initialize failed: the failure code and the status text, which the
// window code shows.
struct StartFailure {
  std::int32_t code = kFailed;
  std::string status;

  bool operator==(const StartFailure&) const = default;
};

// What the window code gives its host for the pages.
struct PageSetup {
  // Handed to every web process at its start. The API base URL in it is the
  // host's from then on; the init window's learned origins replace it.
  web_extension::StartData start;
  // The engine's content rules (content-blocker JSON), in place before any
  // page loads.
  std::string contentRules;
};

class WebViewHost {
 public:
  virtual ~WebViewHost() = default;
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // --- Callback slots (empty unless the window code fills them) ----------------------
  // Every navigation decision of the view. The engine does not say here which
  // frame navigates, so frames' navigations arrive too; setting cancel refuses
  // the navigation before any request is made. The window kinds' own
  // main-frame rules (player navigation rule, init window origin learning)
  // run with the request policy and need no code here.
  std::function<void(const std::string& uri, bool& cancel)> onNavigationStarting;
  // The main frame's page posted a message: the string itself, or the JSON
  // text of anything else it posted. Nested frames never reach it (the
  // engine's own PDF viewer excepted, for its print button).
  std::function<void(const std::string& message)> onWebMessage;
  // A page of any frame asked for a new window at uri, which is an http or
  // https address (every other target is refused here). No window opens;
  // the window code decides whether the view itself goes there. Refused
  // when empty.
  std::function<void(const std::string& uri)> onNewWindowRequested;
  // The main frame finished loading, or failed to.
  std::function<void(bool isSuccess, NavigationError error)> onNavigationCompleted;
  // The init window's main frame opened a new platform origin, which is the
  // host's API base URL from now on.
  std::function<void(const std::string& origin)> onOriginLearned;
  // A page host presented a chain outside its pins: the connection is being
  // intercepted. The request was refused; what the user is told is the
  // window code's to decide.
  std::function<void(const std::string& host)> onPinFailure;
  // Whether the page at uri may use camera and microphone. Refused when
  // empty.
  std::function<bool(const std::string& uri)> mayCaptureMedia;
  // The printers the printer dialog offers, in order; asked each time it
  // opens. None when empty.
  std::function<std::vector<PrinterInfo>()> printersToOffer;
  // The end of a print request: once for every ShowSystemPrintDialog, as long
  // as the view it printed is there.
  std::function<void(PrintOutcome outcome)> onPrintFinished;

  // The view's page went away after start-up (a crash, a kill, the engine's
  // memory limit, or the network process ending). The view stays and loads
  // again with the next navigation; nothing is reloaded on its own.
  std::function<void(ProcessGone why)> onProcessGone;
  // A web process came up without the page rules in force: its extension
  // refused its start data, or did not answer within the start time. No
  // page of the view loads from then on. The failure reads as Initialize's
  // would; once per host.
  std::function<void(const StartFailure& failure)> onStartFailed;
  // The user followed the reload action of the page ShowLocalPage shows (or
  // Reload was called while it shows).
  std::function<void()> onLocalPageReload;

  // Brings the browser up in parent, with its user data in
  // <the user's data folder>/<userDataSuffix> plus the runtime suffix, used
  // by this host alone. A data folder that cannot be
  // used is replaced by a recovery folder on a further attempt, up to
  // maxAttempts. Gives the status text, or the failure; a window closed
  // meanwhile fails with kAborted. Runs the main loop while it waits, so
  // window code may re-enter, and may close the host.
  virtual Result<std::string, StartFailure> Initialize(NativeContainer* parent,
                                                       const std::string& userDataSuffix,
                                                       PageSetup pages, int maxAttempts = 1) = 0;

  // Begins bringing the browser up while the program still learns what the
  // pages need: the engine objects, the content rules for these pages' pin
  // table and a web process that refuses every request until Initialize
  // hands it the pages' start data; nothing shown, no request. Initialize
  // with the same parent and folder takes it over (it starts afresh when the
  // content rules differ, or when this failed); Close discards it. Does not
  // wait.
  virtual void Prepare(NativeContainer* /*parent*/, const std::string& /*userDataSuffix*/,
                       PageSetup /*pages*/) {}

  // Orderly shutdown: the view goes away and the web processes get up to
  // timeoutMs to exit (the main loop runs meanwhile). Runs once.
  virtual void Close(unsigned timeoutMs) = 0;

  // A navigation the program starts, with these request headers set (none:
  // an ordinary navigation).
  virtual void Navigate(const std::string& url, const std::vector<RequestHeader>& headers) = 0;
  // Shows html as a page of origin, an "https://host[:port]" the program
  // trusts the page to have (a secure context, as the same page served from
  // there); without origin, an opaque one. Nothing is requested for it.
  virtual void NavigateToString(const std::string& html, const std::string& origin) = 0;
  void NavigateToString(const std::string& html) { NavigateToString(html, std::string()); }
  // Shown in place of a main-frame page whose server cannot be reached (no
  // network, or no server answered its pin check); reloading tries that
  // address again. Empty (the default): the engine's own answer.
  virtual void SetOfflinePage(const std::string& html) = 0;
  // Shows html, a page of the program's own, in place of the current one:
  // no address, no origin of a site, nothing requested for it. While it
  // shows, every navigation from it is refused; only a link to
  // kLocalPageReloadUri that the user clicks reaches onLocalPageReload. The
  // next navigation the program starts replaces it.
  virtual void ShowLocalPage(const std::string& html) = 0;
  // Runs in every document loaded from now on, in every frame, before the
  // page's own scripts.
  virtual void AddScriptOnDocumentCreated(const std::string& script) = 0;
  // Developer tools off, no context menu, zoom kept at 100 %.
  virtual void ApplySettings() = 0;
  virtual void GoBack() = 0;
  // Loads the page again; while the page of ShowLocalPage shows, that page's
  // reload action instead.
  virtual void Reload() = 0;
  // Posts a JSON text to the main frame's page, which receives the parsed
  // value as a "message" event of window.chrome.webview. False when the text
  // is not JSON or there is no view.
  virtual bool PostWebMessage(const std::string& json) = 0;
  // The player's printer dialog, then a print job of the current page to the
  // chosen printer; the outcome goes to onPrintFinished. A request while a
  // printer dialog is open ends "cancelled" at once. Nothing happens without
  // a view.
  virtual void ShowSystemPrintDialog() = 0;

  virtual bool IsReady() const = 0;

 protected:
  WebViewHost() = default;
};

// The host on this system's web engine. Every request of its pages is
// policed: where the engine runs the program's extension in its page
// processes, by the extension in webExtensionFolder; where the engine asks
// the program's own process, by the policy that `policies` makes for each
// view. Without it, Initialize fails: no page may load unpoliced.
std::unique_ptr<WebViewHost> CreateWebViewHost(std::string webExtensionFolder,
                                               PageRequestPolicyMaker policies = {});

// The engine's network process refused a chain of host outside its pins (in
// the handshake, so no request went out): each host with a view gets it as
// its onPinFailure, on the main thread. The program runs one host at a time,
// so that is the host whose page made the connection. Any thread.
void ReportInterceptedConnection(const std::string& host);

}  // namespace tavrin::platform::WebView
