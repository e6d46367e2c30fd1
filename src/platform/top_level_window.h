// The program's top-level windows (the frame window of the player and the
// init window). Each paints "جاري التحميل... Loading..." centred on black
// while no web view covers it. Minimising hides the window's web content;
// restoring shows it again. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::platform {

class TopLevelWindow {
 public:
  struct Options {
    std::string title;
    int width = 0;
    int height = 0;
    // Names the kind of window for the window manager.
    std::string role;
  };

  // Creates and shows the window; nullptr when it cannot be created.
  static std::unique_ptr<TopLevelWindow> Create(const Options& options);

  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;
  // Destroys the window if it still exists, without running the destroy
  // handler.
  ~TopLevelWindow();

  // Runs once, when the window goes away (closed by the user or destroyed).
  void SetDestroyHandler(std::function<void()> handler);

  // Raises the window above the others and gives it the focus, without
  // keeping it above.
  void BringToFront();

  bool IsAlive() const;
  // Full screen on the window's monitor, without frame; leaving it restores
  // the framed window (the window manager brings back its placement).
  void SetFullscreen(bool fullscreen);
  // Sets the size of the framed window.
  void Resize(int width, int height);
  bool IsMinimized() const;

  // The toolkit's container that web content is placed in (see
  // platform/gtk/window_gtk.h); nullptr once the window is gone.
  void* NativeContainer() const;

  struct Impl;

 private:
  explicit TopLevelWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Icons for every window of the process, one PNG per size; unreadable files
// are skipped.
void SetDefaultWindowIcons(const std::vector<std::string>& pngPaths);

}  // namespace tavrin::platform
