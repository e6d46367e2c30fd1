// The command line the program was started with, where the system hands it
// over as one text. Elsewhere the arguments `main` receives are all there is.
#pragma once

#include <string>
#include <vector>

namespace tavrin::platform {

struct CommandLine {
  // As `main` would see them: args[0] is the program. Empty when the text
  // could not be split.
  std::vector<std::string> args;
  // The text after the program name and the blanks that follow it, unparsed:
  // quotes and blanks as they were written.
  std::string tail;
};

// The running program's command line.
CommandLine ReadCommandLine();

}  // namespace tavrin::platform
