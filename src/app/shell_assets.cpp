#include "app/shell_assets.h"

#include "update/module_path.h"

namespace tavrin {

std::string SplashImagePath() {
  return layout::Under(InstallRoot(), layout::kSplashFile);
}

std::vector<std::pair<int, std::string>> AppIconFiles() {
  const std::string root = InstallRoot();
  std::vector<std::pair<int, std::string>> files;
  for (const int size : layout::kIconSizes) files.emplace_back(size, layout::IconFile(root, size));
  return files;
}

}  // namespace tavrin
