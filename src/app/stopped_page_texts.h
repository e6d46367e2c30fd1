// The texts of the lesson-stopped page: built in, then from the language
// files under the keys "lesson_stopped_message" and "lesson_stopped_reload".
#pragma once

#include <string_view>

#include "player/stopped_page.h"

namespace tavrin {

// From the install's language files, then those under the current directory.
StoppedPageTexts LoadStoppedPageTexts();
// From the language files in two given folders (each ending in '/').
StoppedPageTexts LoadStoppedPageTexts(std::string_view firstFolder, std::string_view secondFolder);

}  // namespace tavrin
