// The web host on WebView2: the engine's floor under the engine-neutral half
// (web_view_host_base.h), as the files that each do one of its jobs share it:
// web_view_webview2.cpp (the host: the engine calls the neutral half makes),
// webview2_engine.cpp (environment, controller, settings, closing),
// webview2_events.cpp (the view's events), webview2_requests.cpp (every
// request of the pages, through the window's request policy),
// webview2_container.cpp (the parent window: size, moves, its end, timers)
// and webview2_print.cpp. Main thread only, a COM single-threaded apartment.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/page_requests.h"
#include "platform/web_view_host_base.h"
#include "platform/windows/engine_request_answers.h"
#include "platform/windows/webview2_com.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform::WebView::webview2 {

using platform::ComPtr;

class WebView2Host;

// A page the program shows at an address of its own choosing: the main
// frame's request for that address is answered with it, nothing is fetched.
struct ProgramDocument {
  std::string url;
  std::string html;
};

// A host's engine objects and state.
struct HostState {
  HostState(WebView2Host& host, PageRequestPolicyMaker policies);
  ~HostState();

  WebView2Host& host;  // its callback slots and engine-neutral state
  const PageRequestPolicyMaker policies;

  HWND parent = nullptr;
  // Started ahead of its pages: the policy is made when they come.
  bool pagesFollow = false;
  bool watchingParent = false;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  // Signalled when the engine's browser process has ended.
  platform::UniqueKernelHandle browserExited;
  EventRegistrationToken browserExitedToken{};
  bool browserExitHandlerRegistered = false;
  // How each event handler added to the view is taken off again.
  std::vector<std::function<void()>> removeHandlers;

  // The window's request policy for this view, made once its pages are
  // known; none: every request is refused.
  std::unique_ptr<PageRequestPolicy> policy;
  std::unique_ptr<EngineRequestAnswers> answers;
  // The engine does not say which frame a request comes from: the main
  // frame's document is the request for the address its last navigation
  // announced (a redirect announces its target the same way).
  std::string announcedMainDocument;
  ProgramDocument programDocument;
  // Ids of the scripts added to run in every document.
  std::vector<std::wstring> scriptIds;
  int scriptsPending = 0;

  // The address the main frame's current load started with.
  std::string startedUri;

  // Calls waiting on the main loop (Later): each holds this generation and
  // runs only while it is current.
  std::shared_ptr<int> generation = std::make_shared<int>(0);
  std::map<UINT_PTR, std::function<void()>> timers;
  // Far from the small ids a window's own timers use.
  UINT_PTR nextTimer = 0x7A560001;

  // Runs fn on the main loop soon (or after delayMs), unless the host lets
  // go of the engine first.
  void Later(std::function<void()> fn, unsigned delayMs = 0);
  // Every call waiting is dropped.
  void DropLater();
};

class WebView2Host final : public WebViewHostBase {
 public:
  explicit WebView2Host(PageRequestPolicyMaker policies);
  ~WebView2Host() override;

  void ReportPinFailure(const std::string& host);
  HostState& State() { return state_; }

  // For the files of the floor: the neutral half's reports.
  using WebViewHostBase::AttemptCompleted;
  using WebViewHostBase::ContainerGone;
  using WebViewHostBase::DecideNavigation;
  using WebViewHostBase::NewWindowRequested;
  using WebViewHostBase::PageCommitted;
  using WebViewHostBase::PageProcessGone;
  using WebViewHostBase::PolicyWord;

 protected:
  std::string RuntimeText() const override;
  bool IsContainer(NativeContainer* container) const override;
  std::vector<std::string> DataFolders(const std::string& userDataSuffix, int attempts) override;
  EngineStep PrepareDataFolder(const std::string& folder) override;
  void WatchContainer(NativeContainer* container) override;
  bool ContainerPresent() const override { return state_.parent != nullptr; }
  EngineStep StartEngine(const std::string& folder, bool pagesFollow) override;
  void AwaitAttempt(Attempt& attempt, std::chrono::seconds timeout) override;
  void SendStartData() override;
  void ShowView() override;
  bool HasView() const override { return state_.view != nullptr; }
  void ReleaseEngine() override;
  void ShutDownEngine(unsigned timeoutMs) override;
  void Later(std::function<void()> fn, unsigned delayMs) override;
  void LoadUri(const std::string& url, const std::vector<RequestHeader>& headers) override;
  void LoadHtml(const std::string& html, const std::string& origin) override;
  void LoadLocalPage(const std::string& html) override;
  void InstallScript(const std::string& script) override;
  void RemoveScripts() override;
  void ApplyViewSettings() override;
  void GoBackInHistory() override;
  void ReloadPage() override;
  void PostToPage(const std::string& json) override;
  std::string RunPrinterDialog(const std::vector<PrinterInfo>& printers) override;
  platform::PrinterState PrinterStateOf(const std::string& printer) override;
  void PrintTo(const std::string& printer, std::function<void(PrintJobEnd)> done) override;
  const void* ViewIdentity() const override { return state_.view.get(); }

 private:
  HostState state_;
};

// webview2_engine.cpp: the browser's arguments for the pages' pin table, and
// the rules in them that keep the engine from finding the pinned hosts.
std::wstring BrowserArguments(const std::vector<PinEntry>& pins);
std::string PinnedHostRules(const std::vector<PinEntry>& pins);
// The environment for one attempt in folder, then (in
// its completion) the controller and view in the parent window; the attempt
// completes when the view is there or a step failed. A step that fails at
// once gives its code and stage.
EngineStep StartEngine(HostState& state, const std::string& folder);
// Lets go of every engine object, handler and pending call.
void ReleaseEngine(HostState& state);
// ReleaseEngine, then waits up to timeoutMs for the browser process to end
// (the main loop runs meanwhile).
void ShutDownEngine(HostState& state, unsigned timeoutMs);
// Developer tools, context menus, zoom, the status bar, the engine's own
// shortcuts, autofill and drops from outside all off.
void ApplySettings(HostState& state);

// webview2_events.cpp: the view's events, each mapped to what the host does
// about it.
void AddViewHandlers(HostState& state);

// webview2_requests.cpp: every request of the view's pages passes the
// window's request policy here; requests to pinned hosts are answered by the
// program's own transport.
void AddRequestHandling(HostState& state);
// The policy for the pages now known (none when the window gives no maker).
void MakePolicy(HostState& state);

// webview2_container.cpp: follows the parent window (size, moves, being
// minimised, its end, the host's timers) until StopWatchingParent.
void WatchParent(HostState& state, HWND parent);
void StopWatchingParent(HostState& state);
// The view fills the parent's client area.
void FitToParent(HostState& state);

// webview2_print.cpp: the printer dialog over the parent window, and a print
// job of the view's page to the printer; done runs only while the view is
// there.
std::string ChoosePrinter(HostState& state, const std::vector<PrinterInfo>& printers);
void PrintPage(HostState& state, const std::string& printer, std::function<void(PrintJobEnd)> done);

}  // namespace tavrin::platform::WebView::webview2
