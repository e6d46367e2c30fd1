// The program's top-level windows (the frame window of the player and the
// init window). Each paints "جاري التحميل... Loading..." centred on black
// while no web view covers it. Minimising hides the window's web content;
// restoring shows it again. It can draw a watermark over everything it
// shows. An interface, so that window code can be tested
// with a window of its own. Main thread only.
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

  // Creates and shows the toolkit's window; nullptr when it cannot be
  // created.
  static std::unique_ptr<TopLevelWindow> Create(const Options& options);

  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;
  // Destroys the window if it still exists, without running the destroy
  // handler.
  virtual ~TopLevelWindow() = default;

  // Runs once, when the window goes away (closed by the user or destroyed).
  virtual void SetDestroyHandler(std::function<void()> handler) = 0;

  // Raises the window above the others and gives it the focus, without
  // keeping it above.
  virtual void BringToFront() = 0;

  virtual bool IsAlive() const = 0;
  // Full screen on the window's monitor, without frame; leaving it restores
  // the framed window (the window manager brings back its placement).
  virtual void SetFullscreen(bool fullscreen) = 0;
  // Sets the size of the framed window.
  virtual void Resize(int width, int height) = 0;
  virtual bool IsMinimized() const = 0;

  // Draws the text over everything the window shows, web content placed in
  // it before included, as the pages' own watermark looks: red, bold, at 15%
  // opacity, turned by -30 degrees about the window's centre, 3% of the
  // window's width high, wrapped at that width. It takes no input: clicks,
  // scrolling and keys reach what lies under it. Follows resizes and full
  // screen; a later call replaces the text, an empty one draws nothing.
  virtual void ShowWatermark(const std::string& text) = 0;

  // The toolkit's container that web content is placed in (its floor's
  // window header says what it is); nullptr once the window is gone.
  virtual void* NativeContainer() const = 0;

 protected:
  TopLevelWindow() = default;
};

// Icons for every window of the process, one PNG per size; unreadable files
// are skipped.
void SetDefaultWindowIcons(const std::vector<std::string>& pngPaths);

}  // namespace tavrin::platform
