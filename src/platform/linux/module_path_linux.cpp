#include <unistd.h>

#include <array>

#include "platform/linux/install_layout_linux.h"
#include "platform/module_path.h"

namespace tavrin::platform {

std::string GetModulePath() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // A full buffer may hold a cut path; treat it like an unreadable one.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string InstallRoot() {
  const std::string module = GetModulePath();
  return module.empty() ? std::string() : install_layout::InstallRootOf(ModuleFolder(module));
}

}  // namespace tavrin::platform
