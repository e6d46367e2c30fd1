// A program with a main loop, for the stop requests' tests. It asks a
// question with Yes and No from another thread (the main loop shows the box)
// and ends as the program does when a stop is requested: open boxes
// dismissed, the loop quit with 7. Then it writes
//   <request>|<answer>|<answer asked after the stop>|<the loop run again>
// to the file named by its argument and exits with the loop's code.
#include <windows.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/main_loop.h"
#include "platform/stop_signals.h"

namespace {

using tavrin::platform::MessageAnswer;

const char* NameOf(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::kYes:
      return "yes";
    case MessageAnswer::kNo:
      return "no";
    case MessageAnswer::kNone:
      return "none";
    default:
      return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace platform = tavrin::platform;
  if (argc != 2) return 1;
  platform::MarkMainThread();
  if (!platform::OpenGraphicalSession()) return 1;
  platform::InstallStopSignalHandlers();
  platform::OnStopRequest([] {
    platform::DismissDialogs();
    platform::QuitMainLoop(7);
  });

  MessageAnswer first = MessageAnswer::kNone;
  MessageAnswer second = MessageAnswer::kNone;
  std::thread asker([&] {
    platform::MessageBoxOptions box;
    box.icon = platform::MessageIcon::kQuestion;
    box.buttons = platform::MessageButtons::kYesNo;
    box.title = "Stop probe " + std::to_string(GetCurrentProcessId());
    box.text = "Go on?";
    first = platform::ShowMessageBox(box);
    second = platform::ShowMessageBox(box);
  });
  const int code = platform::RunMainLoop();
  asker.join();
  // Later quits change nothing, and the loop does not run again.
  platform::QuitMainLoop(9);
  const int again = platform::RunMainLoop();

  std::ofstream(argv[1]) << platform::StopSignalName() << '|' << NameOf(first) << '|'
                         << NameOf(second) << '|' << again;
  return code;
}
