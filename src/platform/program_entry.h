// The program's start. Where the system's entry point is its own (a
// graphical Windows program starts in wWinMain, with the command line as one
// text), that entry point lives on the system's floor, prepares the main
// thread (COM) and calls this once, on the main thread. The program defines
// it.
#pragma once

#include "platform/command_line.h"

namespace tavrin {

// The process's exit code.
int ProgramMain(const platform::CommandLine& commandLine);

}  // namespace tavrin
