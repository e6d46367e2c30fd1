#include "app/app_windows.h"

#include <atomic>
#include <chrono>

#include "app/bench_trace.h"
#include "app/web_host_setup.h"
#include "common/app_context.h"
#include "platform/dialogs.h"
#include "platform/install_parts.h"
#include "platform/main_loop.h"
#include "player/request_policy.h"

namespace tavrin {

namespace {

constexpr std::chrono::milliseconds kShutdownWait{7000};

// The shutdown hook takes no argument and runs on any thread: it finds the
// windows through this while they have a main window. Written on the main
// thread, dereferenced there only.
std::atomic<AppWindows*> g_with_main_window{nullptr};

}  // namespace

AppWindows::Parts AppWindows::SystemParts() {
  return {platform::TopLevelWindow::Create, [] {
            return platform::WebView::CreateWebViewHost(platform::InstalledWebExtensionFolder(),
                                                        MakePageRequestPolicy);
          }};
}

AppWindows::AppWindows(Parts parts) : parts_(std::move(parts)) {}

AppWindows::~AppWindows() {
  SetMainWindow(nullptr);
  ShutdownHosts();
}

std::unique_ptr<platform::TopLevelWindow> AppWindows::CreateTopLevelWindow(
    int width, int height, const std::string& role) {
  const AppContext& app = AppContext::Instance();
  platform::TopLevelWindow::Options options;
  options.title = app.displayName + " V " + app.version;
  options.width = width;
  options.height = height;
  options.role = role;
  std::unique_ptr<platform::TopLevelWindow> window = parts_.newWindow(options);
  if (!window) return nullptr;
  platform::TopLevelWindow* raw = window.get();
  window->SetDestroyHandler([this, raw] {
    // A box or the printer dialog may be open over it: each runs a loop of
    // its own, which would hold the program up until answered.
    platform::DismissDialogs();
    ShutdownHosts();
    if (main_ == raw) SetMainWindow(nullptr);
    platform::QuitMainLoop(0);
  });
  return window;
}

void AppWindows::PrepareEngine(platform::TopLevelWindow& frame,
                               platform::WebView::PageSetup pages) {
  if (prepared_ || player_) return;
  prepared_ = parts_.newHost();
  BenchMark("engine-start");
  // The pin table is final by now; the API base and the content come with
  // the link, and reach the web process before it loads anything.
  prepared_->Prepare(static_cast<platform::WebView::NativeContainer*>(frame.NativeContainer()),
                     PlayerWindow::kUserDataFolder, std::move(pages));
}

void AppWindows::DiscardEngine() {
  if (!prepared_) return;
  prepared_->Close(0);
  prepared_.reset();
}

bool AppWindows::OpenPlayer(std::unique_ptr<platform::TopLevelWindow> frame) {
  if (!frame) return false;
  const AppContext& app = AppContext::Instance();
  PlayerContent content{app.contentUrl, app.contentType, app.watermarkText, app.directPageScript,
                        app.displayName};
  std::unique_ptr<platform::WebView::WebViewHost> host = std::move(prepared_);
  if (!host) {
    host = parts_.newHost();
    BenchMark("engine-start");
  }
  player_ = std::make_unique<PlayerWindow>(std::move(frame), std::move(host), std::move(content));
  SetMainWindow(&player_->Window());
  return player_->Start(PlayerWindow::kUserDataFolder, PageSetupFor(platform::WindowKind::kPlayer));
}

bool AppWindows::OpenInitScreen(bool playerModeProcess) {
  std::unique_ptr<platform::TopLevelWindow> window =
      CreateTopLevelWindow(InitScreen::kWidth, InitScreen::kHeight, "MivoraInitWindow");
  if (!window) return false;
  platform::TopLevelWindow* raw = window.get();
  SetMainWindow(raw);
  init_ = std::make_unique<InitScreen>(std::move(window), parts_.newHost());
  const char* folder =
      playerModeProcess ? PlayerWindow::kUserDataFolder : InitScreen::kUserDataFolder;
  return init_->Start(folder, PageSetupFor(platform::WindowKind::kInit));
}

void AppWindows::ShutdownHosts() {
  if (prepared_) prepared_->Close(0);
  if (player_) player_->CloseHost();
  if (init_) init_->CloseHost();
}

void AppWindows::SetMainWindow(platform::TopLevelWindow* window) {
  main_ = window;
  if (window != nullptr) {
    g_with_main_window.store(this);
  } else {
    AppWindows* self = this;
    g_with_main_window.compare_exchange_strong(self, nullptr);
  }
}

void AppWindows::RequestShutdown() {
  if (platform::OnMainThread()) {
    if (AppWindows* windows = g_with_main_window.load()) windows->ShutdownHosts();
    return;
  }
  if (g_with_main_window.load() == nullptr) return;
  platform::RunOnMainThreadAndWait(
      [] {
        // The window may have gone while the request waited.
        AppWindows* windows = g_with_main_window.load();
        if (windows == nullptr) return;
        platform::TopLevelWindow* window = windows->MainWindow();
        if (window != nullptr && window->IsAlive()) windows->ShutdownHosts();
      },
      kShutdownWait);
}

}  // namespace tavrin
