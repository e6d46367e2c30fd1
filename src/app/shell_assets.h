// Files shipped beside the executable: the splash image and the application
// icon in every size.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavrin {

// Theme name of the application icon.
inline constexpr char kAppIconName[] = "tavrin";

// <executable folder>/resources/icons/splash.png
std::string SplashImagePath();

// (pixel size, <executable folder>/resources/icons/tavrin-<size>.png) for 16,
// 32, 48, 64, 128 and 256.
std::vector<std::pair<int, std::string>> AppIconFiles();

}  // namespace tavrin
