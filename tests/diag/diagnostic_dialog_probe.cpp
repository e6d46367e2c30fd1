// Ends as the player does when it cannot go on: the diagnostic dialog in the
// player's form, then exit code 0.
//   diagnostic_dialog_probe TITLE ENGLISH ARABIC CODE
#include "diag/diagnostic_dialog.h"
#include "diag/diagnostic_dialog_gui.h"
#include "platform/command_line.h"
#include "platform/display.h"
#include "platform/main_loop.h"

int main() {
  // UTF-8 arguments, whatever the system's code page.
  const tavrin::platform::CommandLine line = tavrin::platform::ReadCommandLine();
  if (line.args.size() != 5) return 1;
  tavrin::platform::MarkMainThread();
  tavrin::platform::OpenGraphicalSession();
  tavrin::SetDiagnosticPresenter(tavrin::PresentWithDialogHelper);
  tavrin::ShowDiagnosticDialogAndExit(line.args[1], line.args[2], line.args[3], line.args[4]);
}
