// A top-level window and a web host of the app tests' own: they record what
// the window objects ask of them, and the tests drive them as the toolkit and
// the web engine would (a window closed by the user, a page's message, the
// end of a print request).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/top_level_window.h"
#include "platform/web_view.h"

namespace tavrin::testing {

class FakeWindow final : public platform::TopLevelWindow {
 public:
  explicit FakeWindow(Options options) : options(std::move(options)) {}

  // The user closes the window.
  void Close() {
    alive = false;
    std::function<void()> handler = std::exchange(destroyHandler_, nullptr);
    if (handler) handler();
  }

  void SetDestroyHandler(std::function<void()> handler) override {
    destroyHandler_ = std::move(handler);
  }
  void BringToFront() override { calls.push_back("front"); }
  bool IsAlive() const override { return alive; }
  void SetFullscreen(bool fullscreen) override {
    calls.push_back(fullscreen ? "fullscreen" : "framed");
  }
  void Resize(int width, int height) override {
    calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  }
  bool IsMinimized() const override { return false; }
  void ShowWatermark(const std::string& text) override { calls.push_back("watermark " + text); }
  void* NativeContainer() const override { return alive ? const_cast<FakeWindow*>(this) : nullptr; }

  const Options options;
  bool alive = true;
  std::vector<std::string> calls;

 private:
  std::function<void()> destroyHandler_;
};

class FakeHost final : public platform::WebView::WebViewHost {
 public:
  struct Navigation {
    std::string url;
    std::vector<platform::RequestHeader> headers;
  };

  // Initialize's answer, unless the host was closed while it waited; what
  // happens while it waits.
  Result<std::string, platform::WebView::StartFailure> answer = std::string("started");
  std::function<void()> whileStarting;

  Result<std::string, platform::WebView::StartFailure> Initialize(
      platform::WebView::NativeContainer* parent, const std::string& userDataSuffix,
      platform::WebView::PageSetup setup, int /*maxAttempts*/) override {
    container = parent;
    dataFolder = userDataSuffix;
    pages = std::move(setup);
    if (whileStarting) whileStarting();
    // As the web host reports a start it was closed during.
    if (closes > 0)
      return platform::WebView::StartFailure{platform::WebView::kAborted, "closed while starting"};
    return answer;
  }
  void Close(unsigned /*timeoutMs*/) override { ++closes; }
  void Navigate(const std::string& url,
                const std::vector<platform::RequestHeader>& headers) override {
    navigations.push_back({url, headers});
  }
  using WebViewHost::NavigateToString;
  void NavigateToString(const std::string& html, const std::string& origin) override {
    pagesShown.push_back(html);
    pageOrigins.push_back(origin);
  }
  void ShowLocalPage(const std::string& html) override { localPages.push_back(html); }
  void SetOfflinePage(const std::string& html) override { offlinePage = html; }
  void AddScriptOnDocumentCreated(const std::string& script) override { scripts.push_back(script); }
  void ApplySettings() override { settingsApplied = true; }
  void GoBack() override { ++backs; }
  void Reload() override { ++reloads; }
  bool PostWebMessage(const std::string& json) override {
    posted.push_back(json);
    return true;
  }
  void ShowSystemPrintDialog() override { ++printDialogs; }
  bool IsReady() const override { return closes == 0; }

  platform::WebView::NativeContainer* container = nullptr;
  std::string dataFolder;
  platform::WebView::PageSetup pages;
  int closes = 0;
  std::vector<Navigation> navigations;
  std::vector<std::string> pagesShown;
  std::vector<std::string> pageOrigins;
  std::vector<std::string> localPages;
  std::string offlinePage;
  std::vector<std::string> scripts;
  bool settingsApplied = false;
  int backs = 0;
  int reloads = 0;
  std::vector<std::string> posted;
  int printDialogs = 0;
};

}  // namespace tavrin::testing
