/*
 * Shows the diagnostic message through the HTML dialog helper, and falls back to an error message
 * box with the code on the clipboard when the helper cannot be launched.
 */
#include "diag/diagnostic_dialog_gui.h"

#include <cstdio>

#include "diag/diagnostic_page.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/html_dialog.h"
#include "platform/shutdown_hook.h"

namespace tavrin {

void PresentWithDialogHelper(const DiagnosticMessage& message) {
  // No browser process may outlive the dialog.
  platform::RunShutdownHookOnce();

  platform::HtmlDialog dialog;
  dialog.title = message.title;
  dialog.width = kDiagnosticPageWidth;
  dialog.height = kDiagnosticPageHeight;
  dialog.page = BuildDiagnosticPage(message.title, message.englishMessage, message.arabicMessage,
                                    message.code);
  dialog.clipboardText = message.code;
  // On the fallback path the clipboard is set before the box, and StoreClipboard runs only after
  // the box returns.
  if (!platform::LaunchHtmlDialog(dialog)) {
    // This process serves the clipboard while the box is open.
    platform::SetClipboardText(message.code);
    platform::MessageBoxOptions box;
    box.icon = platform::MessageIcon::kError;
    box.title = message.title;
    box.text = FallbackBoxText(message);
    platform::ShowMessageBox(box);
    platform::StoreClipboard();
  }
  // ShowDiagnosticDialogAndExit calls _Exit as soon as this returns, so buffered output is flushed
  // here.
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace tavrin
