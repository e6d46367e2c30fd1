#include "app/log_line.h"
#include "app/updater_launch.h"

namespace tavrin {

// The Windows updater (an Authenticode-checked installer or folder swap) is
// not part of this build yet: the download opens in the browser, as it does
// wherever the updater cannot start.
bool LaunchUpdaterScript(const std::string& /*downloadUrl*/, const std::string& /*appName*/) {
  LogLine("Update: no updater in this install");
  return false;
}

}  // namespace tavrin
