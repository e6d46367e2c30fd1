// Requests from outside to end the program: SIGTERM and SIGINT. The handler
// only records the request; the program ends itself in an orderly way, on
// its main thread, as when its window is closed.
#pragma once

#include <string>

namespace tavrin::platform {

// Installs the handlers of SIGTERM and SIGINT, leaving alone a signal the
// process was started with ignored (a job started in the background, nohup).
// The first of them records a stop request; another one after it ends the
// process as the signal would without a handler. Main thread, once, before
// anything may block.
void InstallStopSignalHandlers();

// True once a stop was requested. Any thread; cheap enough to poll in loops
// that do not return to the main loop (a network exchange on the main thread).
bool StopRequested();

// The signal that requested the stop ("SIGTERM", "SIGINT"); empty before.
std::string StopSignalName();

// Becomes readable when a stop is requested (the handler writes to it); -1
// before the handlers are installed.
int StopRequestFd();

}  // namespace tavrin::platform
