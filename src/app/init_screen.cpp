/*
 * Runs the start page in a window of its own. Once the web host is ready, it configures the host
 * and navigates to the start page. Toolbar messages from the page become navigation or a
 * full-screen toggle. The splash closes when the host fails or when a navigation finishes.
 */
#include "app/init_screen.h"

#include "common/mivora_constants.h"
#include "platform/splash.h"
#include "player/offline_page.h"
#include "player/page_scripts.h"
#include "player/web_messages.h"

namespace tavrin {

InitScreen::InitScreen(std::unique_ptr<platform::TopLevelWindow> window,
                       std::unique_ptr<platform::WebView::WebViewHost> host)
    : WebWindow(std::move(window), std::move(host)) {}

void InitScreen::OnHostReady() {
  platform::WebView::WebViewHost& host = Host();
  host.ApplySettings();
  // Offline, or no server answering the start page's pin check: a page that
  // says so and reloads, rather than an interception report.
  host.SetOfflinePage(OfflinePageHtml());
  // Both scripts are registered before Navigate, so they run in the start page's first document.
  host.AddScriptOnDocumentCreated(std::string(PrintRedirectScript()));
  host.AddScriptOnDocumentCreated(std::string(NavToolbarScript()));
  Navigate(constants::kStartPageUrl.Reveal());
}

void InitScreen::OnHostFailed() {
  platform::CloseSplash();
}

void InitScreen::OnPageMessage(const std::string& message) {
  // Messages that map to no action fall to kNone and are ignored.
  switch (InitToolbarActionFor(message)) {
    case InitToolbarAction::kHome:
      Navigate(constants::kStartPageUrl.Reveal());
      break;
    case InitToolbarAction::kBack:
      Host().GoBack();
      break;
    case InitToolbarAction::kReload:
      Host().Reload();
      break;
    case InitToolbarAction::kFullscreen:
      fullscreen_ = !fullscreen_;
      Window().SetFullscreen(fullscreen_);
      break;
    case InitToolbarAction::kNone:
      break;
  }
}

void InitScreen::ShowContentAgain() {
  Navigate(constants::kStartPageUrl.Reveal());
}

// The outcome is ignored: a failed load also closes the splash and raises the window.
void InitScreen::OnNavigationCompleted(bool /*success*/) {
  platform::CloseSplash();
  Window().BringToFront();
}

}  // namespace tavrin
