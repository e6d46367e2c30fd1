// Files installed with the program: the splash image and the application
// icon in every size.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/install_layout.h"

namespace tavrin {

// Theme name of the application icon.
inline constexpr char kAppIconName[] = "tavrin";
static_assert(layout::kIconName == kAppIconName);

// <install root>/share/tavrin/splash.png
std::string SplashImagePath();

// (pixel size, <install root>/share/icons/hicolor/<size>x<size>/apps/tavrin.png)
// for 16, 32, 48, 64, 128 and 256.
std::vector<std::pair<int, std::string>> AppIconFiles();

}  // namespace tavrin
