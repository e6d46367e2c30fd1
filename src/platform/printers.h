// The printers installed for the user, from the system's print service, and
// the ways a page's print request can end.
#pragma once

#include <string>
#include <vector>

namespace tavrin::platform {

struct PrinterInfo {
  std::string name;
  bool isDefault = false;
};

// Every way a print request can end; each has exactly one answer to the page.
enum class PrintOutcome {
  kCancelled,
  kEnvironmentMissing,
  kSettingsFailed,
  kPrinterNameFailed,
  kPrintApiMissing,
  kFailed,
  kPrinterUnavailable,
  kSucceeded,
  kUnknown,
};

}  // namespace tavrin::platform

namespace tavrin::platform {

struct InstalledPrinters {
  // In the print service's order, none marked as the default.
  std::vector<PrinterInfo> printers;
  // The default printer's name as the service gives it; empty when none is
  // configured.
  std::string defaultName;
};

// Every printer the user can print to. Empty when the print service cannot
// be reached.
InstalledPrinters EnumerateInstalledPrinters();

enum class PrinterState {
  kReady,        // accepts jobs and is not stopped
  kUnavailable,  // stopped, or refusing new jobs
  kUnknown,      // no such printer, or the print service did not answer
};

// Asks the print service now; nothing is cached.
PrinterState QueryPrinterState(const std::string& name);

}  // namespace tavrin::platform
