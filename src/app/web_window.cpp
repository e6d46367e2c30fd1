#include "app/web_window.h"

#include "app/web_host_setup.h"
#include "platform/dialogs.h"
#include "platform/splash.h"
#include "player/web_messages.h"

namespace tavrin {

namespace {

constexpr unsigned kCloseTimeoutMs = 5000;

void ShowWebViewError(const std::string& status) {
  platform::CloseSplash();
  platform::ShowMessageBox({platform::MessageIcon::kError, platform::MessageButtons::kOk,
                            "WebView2 Error", "Failed to initialize WebView2.\n\n" + status});
}

}  // namespace

WebWindow::WebWindow(std::unique_ptr<platform::TopLevelWindow> window,
                     std::unique_ptr<WebView::WebViewHost> host)
    : window_(std::move(window)), host_(std::move(host)) {}

bool WebWindow::Start(const std::string& dataFolder, WebView::PageSetup pages) {
  WebView::WebViewHost& host = *host_;
  ConnectHostToProgram(host);
  host.onWebMessage = [this](const std::string& message) { OnMessage(message); };
  host.onNavigationCompleted = [this](bool success, WebView::NavigationError) {
    OnNavigationCompleted(success);
  };
  auto* container = static_cast<WebView::NativeContainer*>(window_->NativeContainer());
  const Result<std::string, WebView::StartFailure> started =
      host.Initialize(container, dataFolder, std::move(pages));
  if (started) {
    OnHostReady();
    return true;
  }
  OnHostFailed();
  // The user closed the window while the browser was coming up: that is a
  // normal end, not a failure to report.
  if (started.error().code == WebView::kAborted) return true;
  ShowWebViewError(started.error().status);
  return false;
}

void WebWindow::CloseHost() {
  if (hostClosed_) return;
  hostClosed_ = true;
  host_->Close(kCloseTimeoutMs);
}

void WebWindow::Navigate(const std::string& url) {
  NavigateWithPlatformHeaders(*host_, url);
}

void WebWindow::OnMessage(const std::string& message) {
  if (IsPrintRequestMessage(message)) {
    host_->ShowSystemPrintDialog();
    return;
  }
  OnPageMessage(message);
}

}  // namespace tavrin
