// The player: the frame window showing the content item a link named, as
// its type asks, answering the page's messages.
#pragma once

#include <memory>
#include <string>

#include "app/web_window.h"

namespace tavrin {

// What the player shows, from the resolved link.
struct PlayerContent {
  std::string url;
  std::string type;
  std::string watermarkText;
  // Run in every document of "url_direct" content; may be empty.
  std::string directPageScript;
  // The program's name, on the embed page.
  std::string displayName;
};

class PlayerWindow final : public WebWindow {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  static constexpr char kUserDataFolder[] = "Tavrin/WebView2Data_Player";

  PlayerWindow(std::unique_ptr<platform::TopLevelWindow> frame,
               std::unique_ptr<platform::WebView::WebViewHost> host, PlayerContent content);

 private:
  void OnHostReady() override;
  void OnPageMessage(const std::string& message) override;
  void OnNavigationCompleted(bool success) override;
  void ShowContentAgain() override { NavigateToContent(); }
  // A direct page, a PDF with watermark and print button, or the generated
  // embed page: the scripts it needs (once), then the page. Content with a
  // watermark gets the window's as well, out of any page's reach; the page's
  // own shows only in print.
  void AddContentScripts();
  void NavigateToContent();

  PlayerContent content_;
  bool fullscreen_ = false;
  bool shown_ = false;
};

}  // namespace tavrin
