// The two top-level windows of the program as the start-up sequence and the
// player see them.
#pragma once

#include <memory>
#include <string>

#include "platform/top_level_window.h"

namespace tavrin {

// The frame window made for the player path. `window` is empty when it could
// not be created (start-up goes on without it).
struct FrameWindow {
  std::unique_ptr<platform::TopLevelWindow> window;
};

// Display name + " V " + version ("Tavrin V 4.15.0").
std::string TopLevelWindowTitle();

// A shown top-level window of the given size and role. When it goes away it
// closes the web hosts, stops being the main window and ends the main loop
// with code 0. nullptr when it cannot be created.
std::unique_ptr<platform::TopLevelWindow> CreateTopLevelWindow(int width, int height,
                                                               const std::string& role);

}  // namespace tavrin
