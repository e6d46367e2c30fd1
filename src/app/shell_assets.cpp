#include "app/shell_assets.h"

#include "platform/module_path.h"

namespace tavrin {

std::string SplashImagePath() {
  return layout::Under(platform::InstallRoot(), layout::kSplashFile);
}

std::vector<std::pair<int, std::string>> AppIconFiles() {
  const std::string root = platform::InstallRoot();
  std::vector<std::pair<int, std::string>> files;
  for (const int size : layout::kIconSizes) files.emplace_back(size, layout::IconFile(root, size));
  return files;
}

}  // namespace tavrin
