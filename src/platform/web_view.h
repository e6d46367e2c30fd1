// The embedded browser of one top-level window: a web view inside the
// window's container, its events forwarded to five callback slots that the
// window code fills, and the request policy applied to every request of its
// pages (in the web process, see src/player/web_extension/). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/pin_store.h"
#include "player/navigation_policy.h"

namespace tavrin::WebView {

// The toolkit container the view is placed in (a GtkContainer; a GtkOverlay
// gets the view as an overlay child). Opaque here: callers cast the pointer
// their window code hands out.
struct NativeContainer;
// The toolkit's web view (a WebKitWebView), for code that drives the engine
// directly, such as printing.
struct NativeWebView;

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

class WebViewHost {
 public:
  WebViewHost();
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // --- Callback slots (empty unless the window code fills them) ----------------------
  // Every navigation decision of the view. The engine does not say here which
  // frame navigates, so frames' navigations arrive too; setting cancel refuses
  // the navigation before any request is made. The window kinds' own
  // main-frame rules (player navigation rule, init window origin learning)
  // run with the request policy and need no code here.
  std::function<void(const std::string& uri, bool& cancel)> onNavigationStarting;
  // Navigations this host starts (Navigate): headers the window adds to the
  // request. Page requests get the window kind's headers in the web process.
  std::function<void(const std::string& uri, std::vector<RequestHeader>& headers)>
      onWebResourceRequested;
  // A page posted a message: the string itself, or the JSON text of anything
  // else it posted.
  std::function<void(const std::string& message)> onWebMessage;
  // End of Initialize: success, and the failure code (0 on success).
  std::function<void(bool success, std::int32_t code)> onInitialized;
  // The main frame finished loading, or failed to.
  std::function<void(bool isSuccess, NavigationError error)> onNavigationCompleted;

  // The folder holding the web-process extension (libtavrin-web-extension.so)
  // that polices every request. Without it Initialize fails: no page may
  // load unpoliced.
  std::string webExtensionFolder;

  // Brings the browser up in parent, with its user data in
  // $XDG_DATA_HOME/<userDataSuffix> (default ~/.local/share) plus the
  // runtime suffix, used by this host alone. Calls onInitialized before it
  // returns. Runs the main loop while it waits, so window code may re-enter.
  bool Initialize(NativeContainer* parent, const std::string& userDataSuffix, WindowKind kind,
                  int maxAttempts = 1);

  // Orderly shutdown: the view goes away and the web processes get up to
  // timeoutMs to exit (the main loop runs meanwhile). Runs once.
  void Close(unsigned timeoutMs);

  // A navigation the program starts: plain HTTP to the platform is never
  // opened; platform URLs are requested with the platform headers.
  void Navigate(const std::string& url);
  void NavigateToString(const std::string& html);
  // Runs in every document loaded from now on, in every frame, before the
  // page's own scripts.
  void AddScriptOnDocumentCreated(const std::string& script);
  // Developer tools off, no context menu, zoom kept at 100 %.
  void ApplySettings();
  void GoBack();
  void Reload();
  void Resize(int width, int height);
  void RefreshLayout();
  void SetVisible(bool visible);
  void NotifyParentWindowPositionChanged();
  // Posts a JSON text to the main frame's page, which receives the parsed
  // value as a "message" event of window.chrome.webview. False when the text
  // is not JSON or there is no view.
  bool PostWebMessage(const std::string& json);
  // The player's printer dialog, then a print job of the current page to the
  // chosen printer. Every outcome is answered with one "printResult" message
  // to the page. Nothing happens without a view.
  void ShowSystemPrintDialog();

  bool IsReady() const;
  std::int32_t LastHr() const;
  // Status or failure text of the last Initialize.
  const std::string& StatusText() const;
  NativeWebView* View() const;

  // The pin table that page hosts are checked against, handed to every web
  // process at its start. Until it is set, the built-in rule applies.
  static void SetPagePinTable(std::vector<PinEntry> table);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrin::WebView
