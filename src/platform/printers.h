// The printers installed for the user, from the system's print service.
#pragma once

#include <string>
#include <vector>

#include "print/printers.h"

namespace tavrin::platform {

// Every printer the user can print to, the default one marked, in the order
// SortPrinters gives. Empty when the print service cannot be reached.
std::vector<PrinterInfo> EnumerateInstalledPrinters();

enum class PrinterState {
  kReady,        // accepts jobs and is not stopped
  kUnavailable,  // stopped, or refusing new jobs
  kUnknown,      // no such printer, or the print service did not answer
};

// Asks the print service now; nothing is cached.
PrinterState QueryPrinterState(const std::string& name);

}  // namespace tavrin::platform
