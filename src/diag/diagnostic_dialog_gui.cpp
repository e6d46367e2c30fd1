#include "diag/diagnostic_dialog_gui.h"

#include <cstdio>

#include "common/install_layout.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/module_path.h"
#include "platform/process_launch.h"
#include "platform/shutdown_hook.h"

namespace tavrin {

namespace {
constexpr char kHelperName[] = "tavrin-dialog";
}  // namespace

void PresentWithDialogHelper(const DiagnosticMessage& message) {
  // No browser process may outlive the dialog.
  platform::RunShutdownHookOnce();

  bool started = false;
  const std::string root = platform::InstallRoot();
  if (!root.empty()) {
    const std::string helper = layout::Under(root, layout::kHelperFolder) + "/" + kHelperName;
    started = platform::LaunchDetached(
        {helper, message.title, message.englishMessage, message.arabicMessage, message.code});
  }
  if (!started) {
    // This process serves the clipboard while the box is open.
    platform::SetClipboardText(message.code);
    platform::MessageBoxOptions box;
    box.icon = platform::MessageIcon::kError;
    box.title = message.title;
    box.text = message.englishMessage + "\n\n" + message.arabicMessage + "\n\nDiagnostic Code:\n" +
               message.code;
    platform::ShowMessageBox(box);
    platform::StoreClipboard();
  }
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace tavrin
