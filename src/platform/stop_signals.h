// Requests from outside to end the program (the system's ways of asking a
// program to end, and the interrupt key in a terminal). The handler only
// records the request; the program ends itself in an orderly way, on its main
// thread, as when its window is closed (platform/main_loop.h, OnStopRequest).
#pragma once

#include <string>

namespace tavrin::platform {

// Installs the handlers of those requests, leaving alone one the process was
// started to ignore (a job started in the background, for one). The first
// request is recorded; another one after it ends the process as it would
// without a handler. Main thread, once, before anything may block.
void InstallStopSignalHandlers();

// True once a stop was requested. Any thread; cheap enough to poll in loops
// that do not return to the main loop (a network exchange on the main thread).
bool StopRequested();

// The name of the request that asked for the stop, as the log shows it;
// empty before.
std::string StopSignalName();

}  // namespace tavrin::platform
