// A Windows command line split into its arguments and its tail.
#pragma once

#include <string_view>

#include "platform/command_line.h"

namespace tavrin::platform {

// The arguments as CommandLineToArgvW reads them; the tail as the C runtime
// hands it to wWinMain (the program name ends at the first blank outside
// quotes).
CommandLine SplitCommandLine(std::wstring_view line);

}  // namespace tavrin::platform
