// The init screen: the platform's start page in a window of its own, with a
// toolbar (home, back, reload, full screen), shown when no link was given.
#pragma once

#include <memory>
#include <string>

#include "app/web_window.h"

namespace tavrin {

class InitScreen final : public WebWindow {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;
  static constexpr char kUserDataFolder[] = "Tavrin/WebView2Data";

  InitScreen(std::unique_ptr<platform::TopLevelWindow> window,
             std::unique_ptr<platform::WebView::WebViewHost> host);

 private:
  void OnHostReady() override;
  void OnHostFailed() override;
  void OnPageMessage(const std::string& message) override;
  void OnNavigationCompleted(bool success) override;
  // The start page, as at the start.
  void ShowContentAgain() override;

  bool fullscreen_ = false;
};

}  // namespace tavrin
