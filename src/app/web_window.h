// A top-level window with a web host in it: the start-up path and the message
// handling the player window and the init screen share.
#pragma once

#include <memory>
#include <string>

#include "platform/top_level_window.h"
#include "platform/web_view.h"

namespace tavrin {

class WebWindow {
 public:
  virtual ~WebWindow() = default;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // Brings the browser up in the window, with its data in dataFolder (below
  // the user's data folder), then shows the window's pages. True when it came
  // up, and when the window was closed meanwhile: a normal end, the main loop
  // has been told to quit. False when it failed; the user has been told.
  bool Start(const std::string& dataFolder, platform::WebView::PageSetup pages);

  // Closes the host once; the main loop runs while its web processes end.
  // The host itself goes with this object: Start may still be waiting in it.
  void CloseHost();

  platform::TopLevelWindow& Window() { return *window_; }

 protected:
  WebWindow(std::unique_ptr<platform::TopLevelWindow> window,
            std::unique_ptr<platform::WebView::WebViewHost> host);

  platform::WebView::WebViewHost& Host() { return *host_; }
  // With the platform headers where the URL is the platform's.
  void Navigate(const std::string& url);

  // The browser came up.
  virtual void OnHostReady() = 0;
  // It did not (the window may have been closed meanwhile).
  virtual void OnHostFailed() {}
  // A message from the page that is not a print request.
  virtual void OnPageMessage(const std::string& message) = 0;
  virtual void OnNavigationCompleted(bool success) = 0;
  // Loads the window's content again as it was first shown (the learner
  // pressed Reload after its page went away).
  virtual void ShowContentAgain() = 0;

 private:
  void OnMessage(const std::string& message);
  // The process behind the page went away: a page saying the lesson
  // stopped, whose Reload is the learner's choice. Never reloaded on its own,
  // so a page that kills its process cannot loop.
  void OnProcessGone(platform::WebView::ProcessGone why);

  // The window outlives its host: the view sits in it.
  std::unique_ptr<platform::TopLevelWindow> window_;
  std::unique_ptr<platform::WebView::WebViewHost> host_;
  bool hostClosed_ = false;
};

}  // namespace tavrin
