#include "platform/install_parts.h"
#include "platform/module_path.h"

namespace tavrin::platform {

// A Windows install keeps the program and its helpers in one folder.
std::string HelperProgramPath(std::string_view root, std::string_view name) {
  if (root.empty()) return {};
  return std::string(root) + "\\" + std::string(name) + ".exe";
}

// The icon is a resource of the executable itself (the window classes and the
// scheme's DefaultIcon take it from there): no icon files.
std::vector<std::pair<int, std::string>> AppIconFiles() {
  return {};
}

// The web host polices its pages' requests itself: no extension and no TLS
// module are loaded into the engine.
std::string InstalledWebExtensionFolder() {
  return InstallRoot();
}
std::string InstalledTlsModuleFolder() {
  return InstallRoot();
}

}  // namespace tavrin::platform
