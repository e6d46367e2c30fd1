// Printers through the print spooler: the local printers and the printer
// connections of the user, and the user's default printer.
#include <memory>

#include "platform/printers.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

constexpr DWORD kEnumerated = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
// A job sent now would not print: the queue is stopped, failed, going away or
// cannot reach its device.
constexpr DWORD kStoppedStatus = PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR |
                                 PRINTER_STATUS_PENDING_DELETION | PRINTER_STATUS_OFFLINE |
                                 PRINTER_STATUS_NOT_AVAILABLE;

// Memory for the spooler's records, which hold pointers (operator new[]
// aligns it for any of them).
using RecordBuffer = std::unique_ptr<BYTE[]>;

std::string DefaultPrinterName() {
  DWORD length = 0;
  GetDefaultPrinterW(nullptr, &length);
  if (length == 0) return {};
  std::wstring name(length, L'\0');
  if (!GetDefaultPrinterW(name.data(), &length)) return {};
  name.resize(length > 0 ? length - 1 : 0);
  return Utf8FromWide(name);
}

}  // namespace

InstalledPrinters EnumerateInstalledPrinters() {
  InstalledPrinters installed;
  installed.defaultName = DefaultPrinterName();
  // A printer added between the size query and the listing asks for more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD needed = 0;
    DWORD count = 0;
    if (EnumPrintersW(kEnumerated, nullptr, 2, nullptr, 0, &needed, &count) || needed == 0) {
      return installed;
    }
    const RecordBuffer records = std::make_unique<BYTE[]>(needed);
    if (EnumPrintersW(kEnumerated, nullptr, 2, records.get(), needed, &needed, &count)) {
      const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(records.get());
      for (DWORD i = 0; i < count; ++i) {
        const wchar_t* printer_name = printers[i].pPrinterName;
        if (printer_name == nullptr || printer_name[0] == L'\0') continue;
        installed.printers.push_back({Utf8FromWide(printer_name), false});
      }
      return installed;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return installed;
  }
  return installed;
}

PrinterState QueryPrinterState(const std::string& name) {
  if (name.empty()) return PrinterState::kUnknown;
  std::wstring wide = WideFromUtf8(name);
  HANDLE opened = nullptr;
  if (!OpenPrinterW(wide.data(), &opened, nullptr)) return PrinterState::kUnknown;
  const UniquePrinter printer(opened);
  DWORD needed = 0;
  GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
  if (needed == 0) return PrinterState::kUnknown;
  const RecordBuffer record = std::make_unique<BYTE[]>(needed);
  if (!GetPrinterW(printer.get(), 2, record.get(), needed, &needed)) return PrinterState::kUnknown;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(record.get());
  // "Use printer offline" keeps every job in the queue.
  if ((info->Status & kStoppedStatus) != 0 ||
      (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0) {
    return PrinterState::kUnavailable;
  }
  return PrinterState::kReady;
}

}  // namespace tavrin::platform
