/*
 * Shows one piece of content in the frame window. When the host is ready, it adds the common
 * scripts and those the content type asks for, then navigates, closes the splash and raises the
 * window. Page messages toggle full screen, or raise the window the first time a page reports it
 * has loaded.
 */
#include "app/player_window.h"

#include "app/bench_trace.h"
#include "common/url_reading.h"
#include "link/content_page.h"
#include "platform/splash.h"
#include "player/page_scripts.h"
#include "player/web_messages.h"

namespace tavrin {

PlayerWindow::PlayerWindow(std::unique_ptr<platform::TopLevelWindow> frame,
                           std::unique_ptr<platform::WebView::WebViewHost> host,
                           PlayerContent content)
    : WebWindow(std::move(frame), std::move(host)), content_(std::move(content)) {}

void PlayerWindow::OnHostReady() {
  BenchMark("engine-up");
  platform::WebView::WebViewHost& host = Host();
  host.ApplySettings();
  host.AddScriptOnDocumentCreated(std::string(LoaderScript()));
  host.AddScriptOnDocumentCreated(std::string(PrintRedirectScript()));
  // Content scripts go in before NavigateToContent so they apply to the first document.
  AddContentScripts();
  NavigateToContent();
  // Marked as shown here so that a later pageLoaded message does not raise the window again.
  shown_ = true;
  platform::CloseSplash();
  Window().BringToFront();
}

void PlayerWindow::AddContentScripts() {
  platform::WebView::WebViewHost& host = Host();
  // A direct page with an empty script adds nothing. A PDF gets the watermark script, the print
  // button and the window watermark. An embed page gets only the window watermark.
  switch (ChoosePresentation(content_.type)) {
    case Presentation::kNavigateDirect:
      if (!content_.directPageScript.empty()) {
        host.AddScriptOnDocumentCreated(DirectPageScriptWrapper(content_.directPageScript));
      }
      break;
    case Presentation::kNavigatePdf:
      host.AddScriptOnDocumentCreated(WatermarkScript(content_.watermarkText));
      host.AddScriptOnDocumentCreated(std::string(PrintButtonScript()));
      Window().ShowWatermark(content_.watermarkText);
      break;
    case Presentation::kEmbedPage:
      Window().ShowWatermark(content_.watermarkText);
      break;
  }
}

void PlayerWindow::NavigateToContent() {
  // Uses the same presentation choice as AddContentScripts, so the scripts and the navigation
  // agree.
  if (ChoosePresentation(content_.type) == Presentation::kEmbedPage) {
    // At the lesson's own origin: the lesson framed in it is then a secure
    // context as it would be on its own (camera, clipboard, crypto), and it
    // reaches the print flow through the page, which frames of other origins
    // cannot.
    Host().NavigateToString(
        BuildContentPage(content_.url, content_.watermarkText, content_.displayName),
        SecureOriginOf(content_.url));
  } else {
    Navigate(content_.url);
  }
}

void PlayerWindow::OnPageMessage(const std::string& message) {
  if (IsPageMessage(message, "toggleFullscreen")) {
    fullscreen_ = !fullscreen_;
    Window().SetFullscreen(fullscreen_);
    // Leaving full screen restores the window to kWidth by kHeight.
    if (!fullscreen_) Window().Resize(kWidth, kHeight);
  } else if (IsPageMessage(message, "pageLoaded")) {
    if (!shown_) {
      shown_ = true;
      Window().BringToFront();
    }
  }
}

void PlayerWindow::OnNavigationCompleted(bool success) {
  if (success) BenchMark("content-loaded");
}

}  // namespace tavrin
