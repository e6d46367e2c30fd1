// The start-up splash: a borderless, per-pixel transparent image centred on
// the primary screen, draggable, closing itself after 15 s. Main thread only.
#pragma once

#include <string>

namespace tavrin::platform {

struct SplashSize {
  int width = 0;
  int height = 0;
  bool operator==(const SplashSize&) const = default;
};

// The size the image is shown at. Limits are maxWidth x maxHeight (700 and
// 450 for a zero), further capped at 0.7 of the screen size when the screen
// size is known (at least 1) and 0.7 of it is not 0. An image within both
// limits keeps its size; a larger one is scaled down uniformly (single
// precision, rounded, at least 1 pixel).
SplashSize FitSplash(int imageWidth, int imageHeight, int maxWidth, int maxHeight, int screenWidth,
                     int screenHeight);

// Shows the PNG at `imagePath`. True when a splash is showing (a second call
// keeps the first). Fails silently (false): missing or undecodable image, no
// window.
bool ShowSplash(const std::string& imagePath, int maxWidth, int maxHeight);

// Closes the splash if one is showing.
void CloseSplash();

}  // namespace tavrin::platform
