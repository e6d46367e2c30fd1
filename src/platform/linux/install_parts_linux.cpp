/*
 * Locates installed helper programs, the app icons, the web extension folder and the TLS module
 * folder. Each is placed under the install root that InstallRoot derives from the running
 * executable's path, following the layout constants.
 */
#include "common/install_layout.h"
#include "platform/install_parts.h"
#include "platform/linux/install_layout_linux.h"
#include "platform/module_path.h"

namespace tavrin::platform {

std::string HelperProgramPath(std::string_view root, std::string_view name) {
  // An empty root means the executable is not inside a known install layout, so there is no helper
  // path to give.
  if (root.empty()) return {};
  return layout::Under(root, install_layout::kHelperFolder) + "/" + std::string(name);
}

std::vector<std::pair<int, std::string>> AppIconFiles() {
  const std::string root = InstallRoot();
  std::vector<std::pair<int, std::string>> files;
  // One pair per size in kIconSizes. For example, 48 pairs with the 48x48 apps file under the
  // hicolor theme folder.
  for (const int size : install_layout::kIconSizes)
    files.emplace_back(size, install_layout::IconFile(root, size));
  return files;
}

std::string InstalledWebExtensionFolder() {
  return layout::Under(InstallRoot(), install_layout::kWebExtensionFolder);
}

std::string InstalledTlsModuleFolder() {
  return layout::Under(InstallRoot(), install_layout::kTlsModuleFolder);
}

}  // namespace tavrin::platform
