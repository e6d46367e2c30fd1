// SIGTERM and SIGINT end the program as closing its window does: open boxes
// are dismissed, the web hosts closed, and the exit code is 0.
#pragma once

namespace tavrin {

// Installs the handlers and the main loop's answer to a stop. Main thread,
// before start-up does anything that may block.
void WatchForStopSignals();

// Whether a stop was requested. Start-up asks after every step that may have
// waited: a request under way is cut short by the stop, and its failure is
// then no failure to report.
bool StopRequested();

// Does the stop's work once (later calls do nothing) and returns the exit
// code of a stopped program, 0. Main thread.
int EndForStop();

}  // namespace tavrin
