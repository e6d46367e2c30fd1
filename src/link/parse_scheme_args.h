// Turns a launch link into the content the player shows.
#pragma once

#include <string>

#include "link/link_failure.h"

namespace tavrin {

class AppContext;

// On success the record's API base URL and content fields are set. On
// failure the API base URL may already be written. Never throws.
LinkResult<void> ParseSchemeArgs(const std::string& link, AppContext& context);

}  // namespace tavrin
