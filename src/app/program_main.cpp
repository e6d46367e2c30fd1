#include <cstdio>

#include "app/startup.h"
#include "platform/program_entry.h"

namespace tavrin {

int ProgramMain(const platform::CommandLine& commandLine) {
  try {
    return RunApplication(commandLine.args, commandLine.tail);
  } catch (...) {
    std::fputs("Unexpected error during start-up\n", stderr);
    return 1;
  }
}

}  // namespace tavrin
