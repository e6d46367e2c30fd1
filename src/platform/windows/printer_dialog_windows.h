// The player's own printer dialog: a modal, dark list of the installed
// printers with Print and Cancel.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/printers.h"

namespace tavrin::platform {

// Runs the dialog over the printers, in the order given, the default one with
// a badge; the chosen printer's name, or empty when the user cancelled or
// closed it. `owner` (may be null) takes no input while the dialog is open.
// Enter does nothing: the dialog has no default button.
std::string RunPrinterDialog(HWND owner, const std::vector<PrinterInfo>& printers);

}  // namespace tavrin::platform
