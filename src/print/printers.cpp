/*
 * Turns the platform's installed-printer list into the order the printer dialog offers it, and
 * maps each print outcome to the JSON text posted back to the page. PrintersToOffer runs the two
 * list steps in a fixed order. MarkDefaultPrinter rewrites isDefault on every entry, and
 * SortPrinters then uses that flag as its first key, so marking must come first.
 */
#include "print/printers.h"

#include <algorithm>
#include <utility>

#include "common/text.h"

namespace tavrin {

void MarkDefaultPrinter(std::vector<platform::PrinterInfo>& printers,
                        std::string_view defaultName) {
  // The flag is overwritten on every entry, so a mark left by an earlier call is cleared. Because
  // only ASCII case is folded, "HP-Office" matches "hp-office", and several printers can be marked
  // when their names differ only in case.
  const std::string wanted = AsciiLower(defaultName);
  for (platform::PrinterInfo& printer : printers) {
    printer.isDefault = !wanted.empty() && AsciiLower(printer.name) == wanted;
  }
}

void SortPrinters(std::vector<platform::PrinterInfo>& printers) {
  // Names are compared as UTF-16 code units, which orders characters beyond
  // the basic plane differently from UTF-8 bytes.
  std::stable_sort(printers.begin(), printers.end(),
                   [](const platform::PrinterInfo& a, const platform::PrinterInfo& b) {
                     // A default sorts ahead of a non-default. Two defaults fall through to name
                     // order, and stable_sort keeps identical names in their installed order.
                     if (a.isDefault != b.isDefault) return a.isDefault;
                     return Utf8ToUtf16(a.name) < Utf8ToUtf16(b.name);
                   });
}

std::vector<platform::PrinterInfo> PrintersToOffer(platform::InstalledPrinters installed) {
  MarkDefaultPrinter(installed.printers, installed.defaultName);
  SortPrinters(installed.printers);
  return std::move(installed.printers);
}

std::string PrintResultJson(platform::PrintOutcome outcome) {
  // The message is pasted between quotes without escaping, so each literal passed here must hold
  // no double quote or backslash to keep the text valid JSON.
  auto error = [](const char* message) {
    return std::string(R"({"type":"printResult","status":"error","message":")") + message + "\"}";
  };
  switch (outcome) {
    case platform::PrintOutcome::kCancelled:
      return R"({"type":"printResult","status":"cancelled"})";
    case platform::PrintOutcome::kEnvironmentMissing:
      return error("Failed to create print environment");
    case platform::PrintOutcome::kSettingsFailed:
      return error("Failed to create print settings");
    case platform::PrintOutcome::kPrinterNameFailed:
      return error("Failed to set printer name");
    case platform::PrintOutcome::kPrintApiMissing:
      return error("Print API not available");
    case platform::PrintOutcome::kFailed:
      return error("Print failed. Please check your printer.");
    case platform::PrintOutcome::kPrinterUnavailable:
      return error("The selected printer is unavailable.");
    case platform::PrintOutcome::kSucceeded:
      return R"({"type":"printResult","status":"success","message":"Print job sent successfully."})";
    case platform::PrintOutcome::kUnknown:
      break;
  }
  // Reached by kUnknown and by any value outside the listed cases.
  return error("Print failed with unknown error.");
}

}  // namespace tavrin
