// Printer choice and print outcomes, independent of any print system: the
// order printers are offered in and the answers a page gets to a print
// request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/printers.h"

namespace tavrin {

// Marks the printers whose name equals defaultName, ignoring ASCII case. An
// empty default name (none configured, or the query failed) marks none.
void MarkDefaultPrinter(std::vector<platform::PrinterInfo>& printers, std::string_view defaultName);

// The default printer first, the others ascending by name in UTF-16 code-unit
// order (case-sensitive: upper-case names before lower-case ones).
void SortPrinters(std::vector<platform::PrinterInfo>& printers);

// The installed printers as the printer dialog offers them: the default
// marked, then in the order above.
std::vector<platform::PrinterInfo> PrintersToOffer(platform::InstalledPrinters installed);

// The "printResult" JSON text posted to the page for an outcome.
std::string PrintResultJson(platform::PrintOutcome outcome);

}  // namespace tavrin
