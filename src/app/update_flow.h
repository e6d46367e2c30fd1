// The prompt shown when the platform offers a newer version.
#pragma once

#include <string>

#include "common/app_context.h"

namespace tavrin {

// Asks the user (mandatory: OK/Cancel; optional: Yes/No) and on consent
// starts the updater, or opens the download in the browser when the updater
// cannot start and the URL is a safe https URL. True when the player must
// exit now: always for a mandatory update, after consent for an optional one.
bool RunUpdateFlow(bool isRequired, const std::string& downloadUrl, const AppContext& app);

}  // namespace tavrin
