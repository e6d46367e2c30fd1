// The player in the frame window and the init screen in its own window: each
// brings up its web host, registers the page scripts and answers the pages'
// messages.
#include "app/player_entry.h"

#include <memory>
#include <string>

#include "app/bench_trace.h"
#include "app/host_shutdown.h"
#include "common/app_context.h"
#include "common/install_layout.h"
#include "common/platform_constants.h"
#include "link/content_page.h"
#include "net/pin_store.h"
#include "platform/device_identity.h"
#include "platform/dialogs.h"
#include "platform/module_path.h"
#include "platform/splash.h"
#include "platform/web_view.h"
#include "player/navigation_policy.h"
#include "player/offline_page.h"
#include "player/page_scripts.h"
#include "player/web_messages.h"

namespace tavrin {

namespace {

using WebView::WebViewHost;

constexpr int kPlayerWidth = 1280;
constexpr int kPlayerHeight = 720;
constexpr int kInitWidth = 1024;
constexpr int kInitHeight = 768;
// Under the user's data folder; the host adds its runtime suffix. Each
// process mode has a folder of its own: a folder serves one process at a
// time, and a player may start while the init screen runs.
constexpr char kInitUserDataFolder[] = "Tavrin/WebView2Data";
constexpr char kPlayerUserDataFolder[] = "Tavrin/WebView2Data_Player";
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

// A host whose window went away while it was still starting: Initialize is
// below on the stack, so it is freed only once that returns.
WebViewHost* g_starting_host = nullptr;
bool g_starting_host_closed = false;

// Hands the host to the shutdown path, which closes and frees it once.
void RegisterHost(WebHost which, WebViewHost*& slot, std::unique_ptr<WebViewHost> host) {
  slot = host.release();
  SetWebHostCloser(which, [&slot] {
    WebViewHost* host = slot;
    slot = nullptr;
    if (host == nullptr) return;
    host->Close(kCloseTimeoutMs);
    if (host == g_starting_host) {
      g_starting_host_closed = true;
    } else {
      delete host;
    }
  });
}

// A host with the web-process extension installed with this program.
std::unique_ptr<WebViewHost> NewHost() {
  auto host = std::make_unique<WebViewHost>();
  host->webExtensionFolder = layout::Under(platform::InstallRoot(), layout::kWebExtensionFolder);
  return host;
}

// Runs Initialize; false when the host was closed meanwhile (then it is freed
// here and the caller must not touch it).
bool InitializeHost(WebViewHost& host, WebView::NativeContainer* container, const char* folder,
                    WindowKind kind, bool& initialized) {
  g_starting_host = &host;
  g_starting_host_closed = false;
  initialized = host.Initialize(container, folder, kind);
  g_starting_host = nullptr;
  if (!g_starting_host_closed) return true;
  delete &host;
  return false;
}

// The user closed the window while the browser was coming up: that is a
// normal end (the main loop has been told to quit), not a failure to report.
bool ClosedDuringStart(const WebViewHost& host) {
  return host.LastHr() == WebView::kAborted;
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
  BenchMark("engine-up");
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
    if (g_player_host != nullptr) g_player_host->ShowSystemPrintDialog();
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

void OnInitMessage(const std::string& message) {
  if (g_init_host == nullptr) return;
  if (IsPrintRequestMessage(message)) {
    g_init_host->ShowSystemPrintDialog();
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

  auto created = NewHost();
  WebViewHost& host = *created;
  RegisterHost(WebHost::kPlayer, g_player_host, std::move(created));
  host.onWebMessage = OnPlayerMessage;
  host.onInitialized = [](bool success, std::int32_t) { OnPlayerInitialized(success); };
  host.onNavigationCompleted = [](bool success, WebView::NavigationError) {
    if (success) BenchMark("content-loaded");
  };

  auto* container = static_cast<WebView::NativeContainer*>(frame.window->NativeContainer());
  // The player's navigation rule runs in the web process, on the main frame
  // only, before any request is made.
  WebViewHost::SetPagePinTable(PinStore::Instance().Entries());
  bool initialized = false;
  BenchMark("engine-start");
  // The window closed while the browser was coming up: a normal end.
  if (!InitializeHost(host, container, kPlayerUserDataFolder, WindowKind::kPlayer, initialized)) {
    return true;
  }
  if (!initialized) {
    if (ClosedDuringStart(host)) return true;
    ShowWebViewError(host.StatusText());
    return false;
  }
  return true;
}

bool CreateInitScreen(bool playerModeProcess) {
  g_init_window = CreateTopLevelWindow(kInitWidth, kInitHeight, "MivoraInitWindow");
  if (!g_init_window) return false;
  SetMainWindow(g_init_window.get());

  auto created = NewHost();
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
    // Offline, or no server answering the start page's pin check: a page
    // that says so and reloads, rather than an interception report.
    g_init_host->SetOfflinePage(OfflinePageHtml());
    g_init_host->AddScriptOnDocumentCreated(std::string(PrintRedirectScript()));
    g_init_host->AddScriptOnDocumentCreated(std::string(NavToolbarScript()));
    g_init_host->Navigate(constants::kStartPageUrl.Reveal());
  };

  auto* container = static_cast<WebView::NativeContainer*>(g_init_window->NativeContainer());
  // Origin learning runs in the web process, on main-frame navigations only.
  WebViewHost::SetPagePinTable(PinStore::Instance().Entries());
  const char* folder = playerModeProcess ? kPlayerUserDataFolder : kInitUserDataFolder;
  bool initialized = false;
  if (!InitializeHost(host, container, folder, WindowKind::kInit, initialized)) return true;
  if (!initialized) {
    if (ClosedDuringStart(host)) return true;
    ShowWebViewError(host.StatusText());
    return false;
  }
  return true;
}

}  // namespace tavrin
