// The start-up sequence, the main loop and the teardown: the whole life of
// the process.
#pragma once

#include <string>
#include <vector>

namespace tavrin {

// args as main receives them (args[0] is the program); tail the command line
// after the program name as written (app/command_line.h). Returns the exit
// code: 0 for a normal end, "already running", an update hand-over; 1 for
// every start-up failure. The diagnostic dialog ends the process itself
// (code 0).
int RunApplication(const std::vector<std::string>& args, const std::string& tail);

}  // namespace tavrin
