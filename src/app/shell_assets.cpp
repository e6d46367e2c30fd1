#include "app/shell_assets.h"

#include "update/module_path.h"

namespace tavrin {

namespace {
std::string IconFolder() {
  return ModuleFolder(GetModulePath()) + "/resources/icons/";
}
}  // namespace

std::string SplashImagePath() {
  return IconFolder() + "splash.png";
}

std::vector<std::pair<int, std::string>> AppIconFiles() {
  const std::string folder = IconFolder();
  std::vector<std::pair<int, std::string>> files;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    files.emplace_back(size, folder + "tavrin-" + std::to_string(size) + ".png");
  }
  return files;
}

}  // namespace tavrin
