// The player's form of the diagnostic dialog: a dialog helper of the
// platform's shows it in a process of its own, so that it stays after this
// one has gone, and the code stays on the clipboard; a message box stands in
// when the helper cannot start. Set with SetDiagnosticPresenter at start-up.
// Each system has its form: the page of diag/diagnostic_page.h in the HTML
// dialog (platform/html_dialog.h, diagnostic_dialog_gui.cpp), or the native
// code dialog (platform/code_dialog.h, diagnostic_dialog_native.cpp).
#pragma once

#include "diag/diagnostic_dialog.h"

namespace tavrin {

void PresentWithDialogHelper(const DiagnosticMessage& message);

}  // namespace tavrin
