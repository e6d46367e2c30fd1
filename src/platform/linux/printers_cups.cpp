// Printers through libcups: destinations of the user's print server (or of
// CUPS_SERVER), the default as the user's lpoptions or the server name it.
#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

#include "platform/printers.h"

namespace tavrin::platform {

namespace {

// printer-state values (RFC 8011): 3 idle, 4 processing, 5 stopped.
constexpr int kPrinterStopped = 5;

}  // namespace

InstalledPrinters EnumerateInstalledPrinters() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  InstalledPrinters installed;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& dest = dests[i];
    // Instances are saved option sets of a printer, not printers.
    if (dest.instance != nullptr || dest.name == nullptr) continue;
    installed.printers.push_back({dest.name, false});
    if (dest.is_default) installed.defaultName = dest.name;
  }
  cupsFreeDests(count, dests);
  return installed;
}

PrinterState QueryPrinterState(const std::string& name) {
  if (name.empty()) return PrinterState::kUnknown;
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (dest == nullptr) return PrinterState::kUnknown;
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const bool stopped = state != nullptr && std::atoi(state) == kPrinterStopped;
  const bool refusing = accepting != nullptr && std::strcmp(accepting, "false") == 0;
  cupsFreeDests(1, dest);
  return stopped || refusing ? PrinterState::kUnavailable : PrinterState::kReady;
}

}  // namespace tavrin::platform
