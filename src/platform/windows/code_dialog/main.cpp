// tavrin-dialog.exe: the code dialog of platform/code_dialog.h, as a program
// of its own so that it stays open after the program that started it has
// exited.
//   tavrin-dialog TITLE ENGLISH ARABIC CODE-LABEL CODE COPY CLOSE ENGLISH-NOTE ARABIC-NOTE
// Exits 0 when the dialog was closed, 1 when it could not be shown, 2 for
// other arguments.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/windows/code_dialog/code_dialog_window.h"
#include "platform/windows/code_dialog_arguments.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const tavrin::platform::CommandLine line = tavrin::platform::ReadCommandLine();
  if (line.args.empty()) return 2;
  const std::vector<std::string> texts(line.args.begin() + 1, line.args.end());
  const std::optional<tavrin::platform::CodeDialog> dialog =
      tavrin::platform::CodeDialogFromArguments(texts);
  if (!dialog) return 2;
  return tavrin::platform::RunCodeDialogWindow(instance, *dialog) ? 0 : 1;
}
