// The Linux side of the stop requests (platform/stop_signals.h): the signal
// handler wakes the main loop through a pipe.
#pragma once

namespace tavrin::platform {

// Becomes readable when a stop is requested (the handler writes to it); -1
// before the handlers are installed.
int StopRequestFd();

}  // namespace tavrin::platform
