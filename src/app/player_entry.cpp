// The player in the frame window and the init screen in its own window: each
// brings up its web host, registers the page scripts and answers the pages'
// messages.
#include <memory>
#include <string>

#include "app/device_identity.h"
#include "app/host_shutdown.h"
#include "app/player_entry.h"
#include "common/app_context.h"
#include "common/platform_constants.h"
#include "link/content_page.h"
#include "platform/dialogs.h"
#include "platform/splash.h"
#include "platform/web_view.h"
#include "player/navigation_policy.h"
#include "player/page_scripts.h"
#include "player/web_messages.h"

namespace tavrin {

namespace {

using WebView::WebViewHost;

constexpr int kPlayerWidth = 1280;
constexpr int kPlayerHeight = 720;
constexpr int kInitWidth = 1024;
constexpr int kInitHeight = 768;
// Under the user's data folder; the host adds its runtime suffix.
constexpr char kUserDataFolder[] = "Tavrin/WebView2Data";
constexpr unsigned kCloseTimeoutMs = 5000;

struct PlayerWindowState {
  bool fullscreen = false;
  bool shown = false;
  platform::TopLevelWindow* window = nullptr;
};

PlayerWindowState g_player;
WebViewHost* g_player_host = nullptr;
WebViewHost* g_init_host = nullptr;
std::unique_ptr<platform::TopLevelWindow> g_init_window;
bool g_init_fullscreen = false;

// Hands the host to the shutdown path, which closes and frees it once.
void RegisterHost(WebHost which, WebViewHost*& slot, std::unique_ptr<WebViewHost> host) {
  slot = host.release();
  SetWebHostCloser(which, [&slot] {
    WebViewHost* host = slot;
    slot = nullptr;
    if (host == nullptr) return;
    host->Close(kCloseTimeoutMs);
    delete host;
  });
}

void ShowWebViewError(const std::string& status) {
  platform::CloseSplash();
  platform::ShowMessageBox({platform::MessageIcon::kError, platform::MessageButtons::kOk,
                            "WebView2 Error", "Failed to initialize WebView2.\n\n" + status});
}

// The content as its type asks: a direct page, a PDF with watermark and print
// button, or the generated embed page.
void PresentContent(WebViewHost& host) {
  const AppContext& context = AppContext::Instance();
  switch (ChoosePresentation(context.contentType)) {
    case Presentation::kNavigateDirect:
      if (!context.directPageScript.empty()) {
        host.AddScriptOnDocumentCreated(DirectPageScriptWrapper(context.directPageScript));
      }
      host.Navigate(context.contentUrl);
      break;
    case Presentation::kNavigatePdf:
      host.AddScriptOnDocumentCreated(WatermarkScript(context.watermarkText));
      host.AddScriptOnDocumentCreated(std::string(PrintButtonScript()));
      host.Navigate(context.contentUrl);
      break;
    case Presentation::kEmbedPage:
      host.NavigateToString(
          BuildContentPage(context.contentUrl, context.watermarkText, context.displayName));
      break;
  }
}

void OnPlayerInitialized(bool success) {
  if (!success || g_player_host == nullptr) return;
  WebViewHost& host = *g_player_host;
  host.ApplySettings();
  host.AddScriptOnDocumentCreated(std::string(LoaderScript()));
  host.AddScriptOnDocumentCreated(std::string(PrintRedirectScript()));
  PresentContent(host);
  g_player.shown = true;
  platform::CloseSplash();
  if (g_player.window != nullptr) g_player.window->BringToFront();
}

void OnPlayerMessage(const std::string& message) {
  if (IsPrintRequestMessage(message)) {
    if (g_player_host != nullptr) g_player_host->PrintPage();
    return;
  }
  if (IsPageMessage(message, "toggleFullscreen")) {
    g_player.fullscreen = !g_player.fullscreen;
    if (g_player.window == nullptr) return;
    g_player.window->SetFullscreen(g_player.fullscreen);
    if (!g_player.fullscreen) g_player.window->Resize(kPlayerWidth, kPlayerHeight);
  } else if (IsPageMessage(message, "pageLoaded")) {
    if (g_player.window != nullptr && !g_player.shown) {
      g_player.shown = true;
      g_player.window->BringToFront();
    }
  }
}

void OnPlayerNavigationStarting(const std::string& uri, bool& cancel) {
  const AppContext& context = AppContext::Instance();
  cancel = !PlayerNavigationAllowed(uri, context.contentUrl, context.contentType,
                                    context.ApiBaseUrl());
}

void OnInitMessage(const std::string& message) {
  if (g_init_host == nullptr) return;
  if (IsPrintRequestMessage(message)) {
    g_init_host->PrintPage();
    return;
  }
  switch (InitToolbarActionFor(message)) {
    case InitToolbarAction::kHome:
      g_init_host->Navigate(constants::kStartPageUrl.Reveal());
      break;
    case InitToolbarAction::kBack:
      g_init_host->GoBack();
      break;
    case InitToolbarAction::kReload:
      g_init_host->Reload();
      break;
    case InitToolbarAction::kFullscreen:
      if (g_init_window != nullptr) {
        g_init_fullscreen = !g_init_fullscreen;
        g_init_window->SetFullscreen(g_init_fullscreen);
      }
      break;
    case InitToolbarAction::kNone:
      break;
  }
}

}  // namespace

bool CreatePlayerWindow(FrameWindow& frame) {
  if (!frame.window) return false;
  g_player = {};
  g_player.window = frame.window.get();
  SetMainWindow(frame.window.get());

  auto created = std::make_unique<WebViewHost>();
  WebViewHost& host = *created;
  RegisterHost(WebHost::kPlayer, g_player_host, std::move(created));
  host.onWebMessage = OnPlayerMessage;
  host.onNavigationStarting = OnPlayerNavigationStarting;
  host.onInitialized = [](bool success, std::int32_t) { OnPlayerInitialized(success); };

  auto* container = static_cast<WebView::NativeContainer*>(frame.window->NativeContainer());
  if (!host.Initialize(container, kUserDataFolder, WindowKind::kPlayer)) {
    ShowWebViewError(host.StatusText());
    return false;
  }
  return true;
}

bool CreateInitScreen() {
  g_init_window = CreateTopLevelWindow(kInitWidth, kInitHeight, "MivoraInitWindow");
  if (!g_init_window) return false;
  SetMainWindow(g_init_window.get());

  auto created = std::make_unique<WebViewHost>();
  WebViewHost& host = *created;
  RegisterHost(WebHost::kInitScreen, g_init_host, std::move(created));
  host.onWebMessage = OnInitMessage;
  host.onNavigationCompleted = [](bool, WebView::NavigationError) {
    platform::CloseSplash();
    if (g_init_window != nullptr) g_init_window->BringToFront();
  };
  host.onInitialized = [](bool success, std::int32_t) {
    if (!success || g_init_host == nullptr) {
      platform::CloseSplash();
      return;
    }
    g_init_host->ApplySettings();
    g_init_host->AddScriptOnDocumentCreated(std::string(PrintRedirectScript()));
    g_init_host->AddScriptOnDocumentCreated(std::string(NavToolbarScript()));
    g_init_host->Navigate(constants::kStartPageUrl.Reveal());
  };

  auto* container = static_cast<WebView::NativeContainer*>(g_init_window->NativeContainer());
  if (!host.Initialize(container, kUserDataFolder, WindowKind::kInit)) {
    ShowWebViewError(host.StatusText());
    return false;
  }
  return true;
}

}  // namespace tavrin
