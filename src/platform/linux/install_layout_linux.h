// The Linux install layout below the install root (common/install_layout.h):
// the package under /usr, `cmake --install` to any prefix, the per-user
// bundle folder and the build tree all have it. The top-level CMakeLists.txt
// places the files the same way.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavrin::platform::install_layout {

inline constexpr std::string_view kProgramFolder = "bin";        // tavrin
inline constexpr std::string_view kHelperFolder = "lib/tavrin";  // tavrin-dialog, other helpers
inline constexpr std::string_view kWebExtensionFolder = "lib/tavrin/web-extensions";
inline constexpr std::string_view kWebExtensionFile = "libtavrin-web-extension.so";
// The TLS module the engine's network process loads to check its chains.
inline constexpr std::string_view kTlsModuleFolder = "lib/tavrin/gio-modules";
inline constexpr std::string_view kTlsModuleFile = "libtavrin-tls-pins.so";
inline constexpr std::string_view kIconThemeFolder = "share/icons/hicolor";
inline constexpr std::string_view kIconName = "tavrin";
inline constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};

// The install root of a program whose executable is in `programFolder`: that
// folder without its last segment "bin", or without "lib/tavrin". Empty when
// the folder is neither, as for a program copied out of its install.
std::string InstallRootOf(std::string_view programFolder);

// <root>/share/icons/hicolor/<size>x<size>/apps/tavrin.png
std::string IconFile(std::string_view root, int size);

}  // namespace tavrin::platform::install_layout
