// Files installed with the program: the splash image and the application
// icon's name.
#pragma once

#include <string>

namespace tavrin {

// Name of the application icon.
inline constexpr char kAppIconName[] = "tavrin";

// <install root>/share/tavrin/splash.png
std::string SplashImagePath();

}  // namespace tavrin
