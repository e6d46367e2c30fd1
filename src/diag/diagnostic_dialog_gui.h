// The player's form of the diagnostic dialog: the platform's dialog helper
// shows the page and keeps the code on the clipboard after this process has
// gone (platform/html_dialog.h); a message box stands in when it cannot
// start. Set with SetDiagnosticPresenter at start-up.
#pragma once

#include "diag/diagnostic_dialog.h"

namespace tavrin {

void PresentWithDialogHelper(const DiagnosticMessage& message);

}  // namespace tavrin
