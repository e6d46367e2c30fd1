// The parts of this install whose place the operating system's conventions
// decide: helper programs, the application icon, the program's own modules
// of the web engine. Each lies below an install root (platform/module_path.h);
// every path is empty when the root is.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::platform {

// The helper program `name` (tavrin-updater, tavrin-dialog) of the install
// below `root`.
std::string HelperProgramPath(std::string_view root, std::string_view name);

// The application icon of this install: (pixel size, PNG file) for each size.
std::vector<std::pair<int, std::string>> AppIconFiles();

// The folder of the program's extension of the web engine, which polices its
// pages' requests (WebView::CreateWebViewHost), in this install.
std::string InstalledWebExtensionFolder();

// The folder of the program's TLS module for the web engine
// (EngineTlsChecks::Start), in this install.
std::string InstalledTlsModuleFolder();

}  // namespace tavrin::platform
