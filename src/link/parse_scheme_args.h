// Turns a launch link into the content the player shows.
#pragma once

#include <string>

namespace tavrin {

// True: the application record's API base URL and content fields are set.
// False: `reason` says why ("server:" + a message for the user, or material
// for a diagnostic code); the API base URL may already be written.
bool ParseSchemeArgs(const std::string& link, std::string& reason);

}  // namespace tavrin
