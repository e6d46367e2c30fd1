#include "app/updater_folder.h"
#include "platform/module_path.h"

namespace tavrin {

// The install is one folder; tavrin-updater.exe beside the program replaces
// only the program, so it may run from there.
Result<std::string> UpdaterFolderOf(const std::string& executable) {
  return platform::ModuleFolder(executable);
}

}  // namespace tavrin
