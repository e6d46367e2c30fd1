// Graphical form of the diagnostic dialog: the tavrin-dialog helper installed
// with the program shows the page and keeps the code on the clipboard after
// this process has gone; a message box stands in when it cannot start.
#include <cstdio>
#include <cstdlib>

#include "common/install_layout.h"
#include "diag/diagnostic_dialog.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/process_launch.h"
#include "platform/shutdown_hook.h"
#include "update/module_path.h"

namespace tavrin {

namespace {
constexpr char kHelperName[] = "tavrin-dialog";
}  // namespace

void ShowDiagnosticDialogAndExit(const std::string& title, const std::string& englishMessage,
                                 const std::string& arabicMessage, const std::string& code) {
  // No browser process may outlive the dialog.
  platform::RunShutdownHookOnce();

  bool started = false;
  const std::string root = InstallRoot();
  if (!root.empty()) {
    const std::string helper = layout::Under(root, layout::kHelperFolder) + "/" + kHelperName;
    started = platform::LaunchDetached({helper, title, englishMessage, arabicMessage, code});
  }
  if (!started) {
    // This process serves the clipboard while the box is open.
    platform::SetClipboardText(code);
    platform::MessageBoxOptions box;
    box.icon = platform::MessageIcon::kError;
    box.title = title;
    box.text = englishMessage + "\n\n" + arabicMessage + "\n\nDiagnostic Code:\n" + code;
    platform::ShowMessageBox(box);
    platform::StoreClipboard();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace tavrin
