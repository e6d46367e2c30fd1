// The two ways the start-up sequence ends in a window: the player in the
// frame window (a link was given) and the init screen (no link).
#pragma once

#include "app/top_level_windows.h"

namespace tavrin {

// Fills the frame window with the player for the content the link named.
// False when the player cannot be created (start-up exits with code 1).
bool CreatePlayerWindow(FrameWindow& frame);

// Creates and shows the init window with its web content. False when it
// fails; when the init-screen web host exists by then the user has been told
// already, otherwise the caller shows the window-creation error.
// playerModeProcess: the process was started with an argument that is not a
// link (it holds the player's instance lock), so it uses the player's
// browser-data folder: a folder serves one process at a time.
bool CreateInitScreen(bool playerModeProcess);

}  // namespace tavrin
