// This build has no updater yet: the update flow always takes its browser
// fallback.
#include "app/updater_launch.h"

namespace tavrin {

bool LaunchUpdaterScript(const std::string&, const std::string&) {
  return false;
}

}  // namespace tavrin
