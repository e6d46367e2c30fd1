// The web hosts of the two top-level windows, closed together on every way
// out: the end of the main loop, a closed window, a fatal path on any thread.
#pragma once

#include <functional>

#include "platform/top_level_window.h"

namespace tavrin {

enum class WebHost { kPlayer, kInitScreen };

// Registers how to close and free a host once it exists (main thread). The
// closer is taken out before it runs, so each host is closed once.
void SetWebHostCloser(WebHost host, std::function<void()> closer);
bool WebHostExists(WebHost host);

// Closes the player host, then the init-screen host. Main thread; safe to
// call repeatedly.
void ShutdownHosts();

// The process's main window: the init window, or the frame window once the
// player is in it. Set and cleared on the main thread, read from any.
void SetMainWindow(platform::TopLevelWindow* window);
platform::TopLevelWindow* MainWindow();

// The shutdown hook. On the main thread it closes the hosts directly; on any
// other thread it asks the main loop to, when a main window exists, and waits
// at most 7000 ms.
void RequestShutdown();

}  // namespace tavrin
