/*
 * Returns the path of the installed bundle holding the executable, or passes on the lookup's
 * error.
 */
#include "app/updater_folder.h"
#include "update/update_verification.h"

namespace tavrin {

Result<std::string> UpdaterFolderOf(const std::string& executable) {
  auto bundle = FindInstalledBundle(executable);
  if (!bundle) return bundle.error();
  return bundle->string();
}

}  // namespace tavrin
