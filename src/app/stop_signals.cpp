#include "app/stop_signals.h"

#include "app/app_windows.h"
#include "app/log_line.h"
#include "platform/dialogs.h"
#include "platform/main_loop.h"
#include "platform/stop_signals.h"

namespace tavrin {

void WatchForStopSignals() {
  platform::InstallStopSignalHandlers();
  platform::OnStopRequest([] { EndForStop(); });
}

bool StopRequested() {
  return platform::StopRequested();
}

int EndForStop() {
  static bool ended = false;
  if (!ended) {
    ended = true;
    LogLine("Stopping on " + platform::StopSignalName());
    platform::DismissDialogs();
    // On the main thread this closes the hosts of whichever windows are open.
    AppWindows::RequestShutdown();
    platform::QuitMainLoop(0);
  }
  return 0;
}

}  // namespace tavrin
