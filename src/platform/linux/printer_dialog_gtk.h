// The player's own printer dialog: a modal, dark list of the installed
// printers with Print and Cancel.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/printers.h"

namespace tavrin::platform {

// Runs the dialog over the printers, in the order given; the chosen
// printer's name, or empty when the user cancelled or closed it, or the
// parent window went away. parent may be null; its content takes no input
// while the dialog is open, and its close is not held back by it.
std::string RunPrinterDialog(GtkWindow* parent, const std::vector<PrinterInfo>& printers);

}  // namespace tavrin::platform
