/*
 * WebWindow holds the start-up and message path shared by its subclasses. Start fills the host's
 * callback slots (program-wide ones, new-window routing, messages, navigation results, process
 * loss, start failure and local reload) before calling Initialize. It then calls OnHostReady or
 * OnHostFailed. Page messages that ask to print open the system print dialog; all others go to
 * OnPageMessage. When the web process is lost, a stopped page is shown, and its reload comes back
 * through onLocalPageReload to ShowContentAgain.
 */
#include "app/web_window.h"

#include "app/log_line.h"
#include "app/stopped_page_texts.h"
#include "app/web_host_setup.h"
#include "platform/dialogs.h"
#include "platform/main_loop.h"
#include "platform/splash.h"
#include "player/stopped_page.h"
#include "player/web_messages.h"

namespace tavrin {

namespace {

// This is the wait given to the host's Close, named in milliseconds.
constexpr unsigned kCloseTimeoutMs = 5000;

// The splash is closed before the modal error box is shown.
void ShowWebViewError(const std::string& status) {
  platform::CloseSplash();
  platform::ShowMessageBox({platform::MessageIcon::kError, platform::MessageButtons::kOk,
                            "WebView2 Error", "Failed to initialize WebView2.\n\n" + status});
}

const char* ProcessGoneText(platform::WebView::ProcessGone why) {
  switch (why) {
    case platform::WebView::ProcessGone::kWebProcessCrashed:
      return "Web content process ended (crashed or killed)";
    case platform::WebView::ProcessGone::kWebProcessMemory:
      return "Web content process ended (memory limit)";
    case platform::WebView::ProcessGone::kNetworkProcess:
      return "Web network process ended";
  }
  // This is reached only for a value outside the three listed cases.
  return "Web content process ended";
}

}  // namespace

WebWindow::WebWindow(std::unique_ptr<platform::TopLevelWindow> window,
                     std::unique_ptr<platform::WebView::WebViewHost> host)
    : window_(std::move(window)), host_(std::move(host)) {}

bool WebWindow::Start(const std::string& dataFolder, platform::WebView::PageSetup pages) {
  platform::WebView::WebViewHost& host = *host_;
  ConnectHostToProgram(host);
  // Every lambda captures this; the host that stores them is owned by this object.
  ConnectNewWindows(host, pages.start.window, [this] { ShowContentAgain(); });
  host.onWebMessage = [this](const std::string& message) { OnMessage(message); };
  host.onNavigationCompleted = [this](bool success, platform::WebView::NavigationError) {
    OnNavigationCompleted(success);
  };
  host.onProcessGone = [this](platform::WebView::ProcessGone why) { OnProcessGone(why); };
  // Nothing would load: told as a browser that did not come up, and the end.
  host.onStartFailed = [](const platform::WebView::StartFailure& failure) {
    LogLine("The web process has no page rules in force; ending");
    ShowWebViewError(failure.status);
    platform::QuitMainLoop(1);
  };
  host.onLocalPageReload = [this] {
    LogLine("Reloading the lesson at the learner's request");
    ShowContentAgain();
  };
  // The view is placed in the window's native container, which is why window_ must outlive host_.
  auto* container = static_cast<platform::WebView::NativeContainer*>(window_->NativeContainer());
  const Result<std::string, platform::WebView::StartFailure> started =
      host.Initialize(container, dataFolder, std::move(pages));
  // On success the subclass is told and Start returns true.
  if (started) {
    OnHostReady();
    return true;
  }
  // OnHostFailed runs for both an aborted start and a real failure, before either is reported.
  OnHostFailed();
  // The user closed the window while the browser was coming up: that is a
  // normal end, not a failure to report.
  if (started.error().code == platform::WebView::kAborted) return true;
  ShowWebViewError(started.error().status);
  return false;
}

void WebWindow::CloseHost() {
  // Later calls return here, so Close reaches the host at most once.
  if (hostClosed_) return;
  hostClosed_ = true;
  host_->Close(kCloseTimeoutMs);
}

void WebWindow::Navigate(const std::string& url) {
  NavigateWithMivoraHeaders(*host_, url);
}

void WebWindow::OnProcessGone(platform::WebView::ProcessGone why) {
  LogLine(std::string(ProcessGoneText(why)) + "; showing the lesson-stopped page");
  // The stopped-page texts are loaded again each time the page is shown. kLocalPageReloadUri is
  // passed to the page as its reload address.
  host_->ShowLocalPage(
      StoppedPageHtml(LoadStoppedPageTexts(), platform::WebView::kLocalPageReloadUri));
}

void WebWindow::OnMessage(const std::string& message) {
  // Print requests are handled here and never reach OnPageMessage.
  if (IsPrintRequestMessage(message)) {
    host_->ShowSystemPrintDialog();
    return;
  }
  OnPageMessage(message);
}

}  // namespace tavrin
