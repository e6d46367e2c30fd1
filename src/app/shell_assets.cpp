/*
 * Joins the install root with the layout's splash file name.
 */
#include "app/shell_assets.h"

#include "common/install_layout.h"
#include "platform/module_path.h"

namespace tavrin {

std::string SplashImagePath() {
  return layout::Under(platform::InstallRoot(), layout::kSplashFile);
}

}  // namespace tavrin
