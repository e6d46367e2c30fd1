// A Windows command line split into its arguments and its tail, and made
// from arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"

namespace tavrin::platform {

// The arguments as CommandLineToArgvW reads them; the tail as the C runtime
// hands it to wWinMain (the program name ends at the first blank outside
// quotes).
CommandLine SplitCommandLine(std::wstring_view line);

// The command line that CommandLineToArgvW splits back into `args`: the
// program (the first, which holds no quote) in quotes, each other argument
// quoted where it needs to be.
std::wstring JoinCommandLine(const std::vector<std::wstring>& args);

}  // namespace tavrin::platform
