/*
 * Creates the program's top-level windows, titled with display name and version, and ties each
 * window's destruction to ending the program.
 */
#include "app/top_level_windows.h"

#include "app/host_shutdown.h"
#include "common/app_context.h"
#include "platform/main_loop.h"

namespace tavrin {

std::string TopLevelWindowTitle() {
  const AppContext& app = AppContext::Instance();
  return app.displayName + " V " + app.version;
}

std::unique_ptr<platform::TopLevelWindow> CreateTopLevelWindow(int width, int height,
                                                               const std::string& role) {
  platform::TopLevelWindow::Options options;
  options.title = TopLevelWindowTitle();
  options.width = width;
  options.height = height;
  options.role = role;
  std::unique_ptr<platform::TopLevelWindow> window = platform::TopLevelWindow::Create(options);
  if (!window) return nullptr;
  platform::TopLevelWindow* raw = window.get();
  // Captures the raw pointer because the caller owns the window; only the current main window
  // clears that record before the loop quits with 0.
  window->SetDestroyHandler([raw] {
    ShutdownHosts();
    if (MainWindow() == raw) SetMainWindow(nullptr);
    platform::QuitMainLoop(0);
  });
  return window;
}

}  // namespace tavrin
