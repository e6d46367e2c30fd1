// Printers through Wine's spooler, which reads them from the private print
// server that desktop_windows_test.sh fills: "Office_Laser" and "alpha", the
// server's default.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/printers.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {
namespace {

// The test expects each listed printer's isDefault to stay false, so the default here is read only
// from defaultName, not from a per-printer flag.
constexpr char kDefaultPrinter[] = "alpha";
constexpr char kOtherPrinter[] = "Office_Laser";

TEST(Printers, ListsThePrintServersPrintersAndItsDefault) {
  const InstalledPrinters installed = EnumerateInstalledPrinters();
  std::vector<std::string> names;
  for (const PrinterInfo& printer : installed.printers) {
    names.push_back(printer.name);
    EXPECT_FALSE(printer.isDefault) << printer.name;
  }
  // Order is not relied on, but exactly these two names must come back, with no extra or repeated
  // entry.
  EXPECT_THAT(names, testing::UnorderedElementsAre(kDefaultPrinter, kOtherPrinter));
  EXPECT_EQ(kDefaultPrinter, installed.defaultName);
}

// Sets or clears "use printer offline" through the spooler, and clears it
// again when it goes.
class OfflineSwitch {
 public:
  explicit OfflineSwitch(const std::string& name) : name_(WideFromUtf8(name)) {}
  // Runs even when an assertion ends the test early, so the printer is not left offline for later
  // tests. The result of Set is dropped here.
  ~OfflineSwitch() { Set(false); }
  OfflineSwitch(const OfflineSwitch&) = delete;
  OfflineSwitch& operator=(const OfflineSwitch&) = delete;

  // Uses the spooler's two-call pattern. The first GetPrinterW only reports the size of the level
  // 2 record, and the second fills a buffer of that size. Returns false if opening, sizing,
  // reading or writing fails.
  bool Set(bool offline) {
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (!OpenPrinterW(name_.data(), &opened, &access)) return false;
    const UniquePrinter printer(opened);
    DWORD needed = 0;
    GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
    const auto record = std::make_unique<BYTE[]>(needed);
    // A zero size means the sizing call reported nothing, so there is no record to read or change.
    if (needed == 0 || !GetPrinterW(printer.get(), 2, record.get(), needed, &needed)) return false;
    // The buffer holds the PRINTER_INFO_2W followed by the strings its fields point into, so the
    // whole buffer goes back to SetPrinterW.
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(record.get());
    if (offline) {
      info->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
    } else {
      // The cast makes the complement DWORD-wide, so only the offline bit is cleared.
      info->Attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_WORK_OFFLINE);
    }
    return SetPrinterW(printer.get(), 2, record.get(), 0) != 0;
  }

 private:
  std::wstring name_;
};

TEST(Printers, AsksTheSpoolerWhetherAPrinterTakesJobs) {
  OfflineSwitch offline(kDefaultPrinter);
  // Forces a known starting state, whatever an earlier run left.
  ASSERT_TRUE(offline.Set(false));
  EXPECT_EQ(PrinterState::kReady, QueryPrinterState(kDefaultPrinter));
  EXPECT_EQ(PrinterState::kReady, QueryPrinterState(kOtherPrinter));

  ASSERT_TRUE(offline.Set(true));
  // Only the default printer is switched, so the other printer must stay ready: the state is per
  // printer.
  EXPECT_EQ(PrinterState::kUnavailable, QueryPrinterState(kDefaultPrinter));
  EXPECT_EQ(PrinterState::kReady, QueryPrinterState(kOtherPrinter));

  ASSERT_TRUE(offline.Set(false));
  EXPECT_EQ(PrinterState::kReady, QueryPrinterState(kDefaultPrinter));

  // An unknown name and an empty name both give kUnknown rather than kUnavailable.
  EXPECT_EQ(PrinterState::kUnknown, QueryPrinterState("no_such_printer"));
  EXPECT_EQ(PrinterState::kUnknown, QueryPrinterState(""));
}

}  // namespace
}  // namespace tavrin::platform
