/*
 * Cuts a path at its last separator of either kind: "a/b\c.exe" gives "a/b".
 */
#include "platform/module_path.h"

namespace tavrin::platform {

std::string ModuleFolder(std::string_view modulePath) {
  const auto slash = modulePath.find_last_of("/\\");
  if (slash == std::string_view::npos) return std::string(modulePath);
  return std::string(modulePath.substr(0, slash));
}

}  // namespace tavrin::platform
