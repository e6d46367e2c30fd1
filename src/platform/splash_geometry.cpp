/*
 * Computes the splash's display size from the image size, the caller's limits and the screen size.
 */
#include <algorithm>

#include "platform/splash.h"

namespace tavrin::platform {

SplashSize FitSplash(int imageWidth, int imageHeight, int maxWidth, int maxHeight, int screenWidth,
                     int screenHeight) {
  // A zero or negative image side gives 0x0.
  if (imageWidth <= 0 || imageHeight <= 0) return {};
  int limit_width = maxWidth != 0 ? maxWidth : 700;
  int limit_height = maxHeight != 0 ? maxHeight : 450;
  // Never more than 70 % of a small screen.
  if (screenWidth >= 1) {
    // A 1920-wide screen gives a share of 1344, so the default limit of 700 stays.
    const int share = static_cast<int>(0.7f * static_cast<float>(screenWidth));
    // A share of 0, as from a screen width of 1, leaves the limit alone.
    if (share != 0) limit_width = std::min(limit_width, share);
  }
  if (screenHeight >= 1) {
    const int share = static_cast<int>(0.7f * static_cast<float>(screenHeight));
    if (share != 0) limit_height = std::min(limit_height, share);
  }
  if (imageWidth <= limit_width && imageHeight <= limit_height) return {imageWidth, imageHeight};
  // The smaller ratio keeps the aspect: a 1400x600 image within 700x450 scales by 0.5 to 700x300.
  const float scale = std::min(static_cast<float>(limit_width) / static_cast<float>(imageWidth),
                               static_cast<float>(limit_height) / static_cast<float>(imageHeight));
  const int width = static_cast<int>(static_cast<float>(imageWidth) * scale + 0.5f);
  const int height = static_cast<int>(static_cast<float>(imageHeight) * scale + 0.5f);
  return {std::max(width, 1), std::max(height, 1)};
}

}  // namespace tavrin::platform
