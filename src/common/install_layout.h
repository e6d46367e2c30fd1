// Where the parts of an installed player sit. Every installed form and the
// build tree share one layout below an install root, and each program finds
// the root from its own location, never from a path of the machine that
// built it. The parts whose place the operating system's conventions decide
// (helper programs, icons, the engine's modules) are the platform's
// (platform/install_parts.h).
#pragma once

#include <string>
#include <string_view>

namespace tavrin::layout {

// Folders and files relative to the install root.
inline constexpr std::string_view kLanguageFolder = "share/tavrin/lang";
inline constexpr std::string_view kSplashFile = "share/tavrin/splash.png";

// root + "/" + relative, for an install root (empty stays empty).
std::string Under(std::string_view root, std::string_view relative);

}  // namespace tavrin::layout
