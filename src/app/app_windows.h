// The program's top-level windows and their web hosts, owned by the start-up
// sequence: the player window or the init screen, the main window, and the
// hosts closed on every way out (a closed window, the end of the main loop, a
// fatal path on any thread).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/init_screen.h"
#include "app/player_window.h"
#include "platform/top_level_window.h"
#include "platform/web_view.h"

namespace tavrin {

class AppWindows {
 public:
  // How windows and web hosts are made: the system's own, or a test's.
  struct Parts {
    std::function<std::unique_ptr<platform::TopLevelWindow>(
        const platform::TopLevelWindow::Options&)>
        newWindow;
    std::function<std::unique_ptr<platform::WebView::WebViewHost>()> newHost;
  };
  static Parts SystemParts();

  explicit AppWindows(Parts parts = SystemParts());
  // Closes the hosts, then the windows go.
  ~AppWindows();
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  // A shown top-level window of the given size and role, titled with the
  // program's name and version. When it goes away it dismisses any open
  // dialog, closes the web hosts, stops being the main window and ends the
  // main loop with code 0. nullptr when it cannot be created.
  std::unique_ptr<platform::TopLevelWindow> CreateTopLevelWindow(int width, int height,
                                                                 const std::string& role);

  // Begins bringing the player's browser up in the frame window while the
  // link is read, unseen; OpenPlayer takes it over.
  // pages: the player's, with the pin table in force.
  void PrepareEngine(platform::TopLevelWindow& frame, platform::WebView::PageSetup pages);
  // The link led nowhere: the prepared browser goes, never shown.
  void DiscardEngine();

  // Fills the frame window with the player for the content the link named.
  // False when the player cannot be created (start-up exits with code 1).
  bool OpenPlayer(std::unique_ptr<platform::TopLevelWindow> frame);

  // Creates and shows the init window with its web content. False when it
  // fails; once HasInitScreen the user has been told already.
  // playerModeProcess: the process was started with an argument that is not
  // a link (it holds the player's instance lock), so it uses the player's
  // browser-data folder: a folder serves one process at a time.
  bool OpenInitScreen(bool playerModeProcess);
  bool HasInitScreen() const { return init_ != nullptr; }

  // Closes the player's host, then the init screen's. Main thread; safe to
  // call repeatedly.
  void ShutdownHosts();

  // The init window, or the frame window once the player is in it.
  platform::TopLevelWindow* MainWindow() const { return main_; }

  // The shutdown hook. On the main thread it closes the hosts directly; on
  // any other thread it asks the main loop to, when a main window exists, and
  // waits at most 7000 ms.
  static void RequestShutdown();

 private:
  void SetMainWindow(platform::TopLevelWindow* window);

  Parts parts_;
  platform::TopLevelWindow* main_ = nullptr;
  std::unique_ptr<platform::WebView::WebViewHost> prepared_;
  std::unique_ptr<PlayerWindow> player_;
  std::unique_ptr<InitScreen> init_;
};

}  // namespace tavrin
