// Progress lines of the start-up sequence, on standard error: the bare text
// and a line feed, no prefix, time stamp or level.
#pragma once

#include <string_view>

namespace tavrin {

void LogLine(std::string_view text);

}  // namespace tavrin
