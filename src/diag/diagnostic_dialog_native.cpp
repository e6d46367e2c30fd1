#include <cstdio>

#include "diag/diagnostic_dialog_gui.h"
#include "diag/diagnostic_dialog_texts.h"
#include "platform/clipboard.h"
#include "platform/code_dialog.h"
#include "platform/dialogs.h"
#include "platform/shutdown_hook.h"

namespace tavrin {

void PresentWithDialogHelper(const DiagnosticMessage& message) {
  // No browser process may outlive the dialog.
  platform::RunShutdownHookOnce();
  // First, so that the code is there even when the dialog cannot start; the
  // clipboard keeps it after this process has ended.
  platform::SetClipboardText(message.code);

  platform::CodeDialog dialog;
  dialog.title = message.title;
  dialog.englishMessage = message.englishMessage;
  dialog.arabicMessage = message.arabicMessage;
  dialog.codeLabel = kDiagnosticCodeLabel;
  dialog.code = message.code;
  dialog.copyButton = kDiagnosticCopyButton;
  dialog.closeButton = kDiagnosticCloseButton;
  dialog.englishNote = std::string(kDiagnosticCopiedNote) + "\n" + kDiagnosticSendNote;
  dialog.arabicNote = kDiagnosticArabicNote;
  if (!platform::LaunchCodeDialog(dialog)) {
    platform::MessageBoxOptions box;
    box.icon = platform::MessageIcon::kError;
    box.title = message.title;
    box.text = FallbackBoxText(message);
    platform::ShowMessageBox(box);
  }
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace tavrin
