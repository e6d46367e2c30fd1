/*
 * Checks two printer helpers against tables of cases: the order printers are listed in once the
 * default is marked, and the JSON text sent back for each print outcome. Names and Unmarked
 * convert between plain name lists and PrinterInfo records, so each case can be written as
 * strings, with a trailing star standing for the default flag. Each order case calls
 * MarkDefaultPrinter before SortPrinters and then compares the starred names, so one comparison
 * covers both the marking and the order.
 */
#include "print/printers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Appends "*" to the name flagged default, so an expected list such as {"zz-last*", "Office"}
// checks order and marking together.
std::vector<std::string> Names(const std::vector<platform::PrinterInfo>& printers) {
  std::vector<std::string> names;
  for (const platform::PrinterInfo& printer : printers) {
    names.push_back(printer.name + (printer.isDefault ? "*" : ""));
  }
  return names;
}

// Every record starts with isDefault false, so any star in a result can only come from
// MarkDefaultPrinter.
std::vector<platform::PrinterInfo> Unmarked(const std::vector<std::string>& names) {
  std::vector<platform::PrinterInfo> printers;
  for (const std::string& name : names) printers.push_back({name, false});
  return printers;
}

TEST(PrinterOrder, DefaultFirstThenCodeUnitOrder) {
  struct Case {
    std::vector<std::string> installed;
    std::string defaultName;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // The default leads even when its name sorts last; upper case sorts
      // before lower case.
      {{"beta", "Zed", "alpha", "Office"}, "zz-last", {"Office", "Zed", "alpha", "beta"}},
      {{"beta", "Zed", "zz-last", "Office"}, "zz-last", {"zz-last*", "Office", "Zed", "beta"}},
      // The default is found ignoring ASCII case.
      {{"lab", "OFFICE-2"}, "office-2", {"OFFICE-2*", "lab"}},
      // No default configured: nothing is marked.
      {{"b", "a", ""}, "", {"", "a", "b"}},
      // Beyond the basic plane UTF-16 sorts below U+E000..U+FFFF, unlike
      // UTF-8 bytes.
      {{"\xEF\xBC\xA1", "\xF0\x9F\x96\xA8"}, "", {"\xF0\x9F\x96\xA8", "\xEF\xBC\xA1"}},
      {{}, "any", {}},
  };
  // In the fourth case the empty name sorts before "a". The last case shows that an empty printer
  // list stays empty, whatever default name is given.
  for (const Case& c : cases) {
    std::vector<platform::PrinterInfo> printers = Unmarked(c.installed);
    MarkDefaultPrinter(printers, c.defaultName);
    SortPrinters(printers);
    EXPECT_EQ(Names(printers), c.expected) << "default " << c.defaultName;
  }
}

TEST(PrintResult, EveryOutcomeIsItsOwnValidMessage) {
  struct Case {
    platform::PrintOutcome outcome;
    std::string status;
    std::string message;  // empty: no message member
  };
  const Case cases[] = {
      {platform::PrintOutcome::kCancelled, "cancelled", ""},
      {platform::PrintOutcome::kEnvironmentMissing, "error", "Failed to create print environment"},
      {platform::PrintOutcome::kSettingsFailed, "error", "Failed to create print settings"},
      {platform::PrintOutcome::kPrinterNameFailed, "error", "Failed to set printer name"},
      {platform::PrintOutcome::kPrintApiMissing, "error", "Print API not available"},
      {platform::PrintOutcome::kFailed, "error", "Print failed. Please check your printer."},
      {platform::PrintOutcome::kPrinterUnavailable, "error",
       "The selected printer is unavailable."},
      {platform::PrintOutcome::kSucceeded, "success", "Print job sent successfully."},
      {platform::PrintOutcome::kUnknown, "error", "Print failed with unknown error."},
  };
  // Parsing without exceptions (third argument false) turns malformed text into a discarded value,
  // which then fails is_object instead of throwing.
  for (const Case& c : cases) {
    const std::string text = PrintResultJson(c.outcome);
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(value.is_object()) << text;
    EXPECT_EQ(value.value("type", ""), "printResult") << text;
    EXPECT_EQ(value.value("status", ""), c.status) << text;
    // A message member must be present exactly when the table gives a non-empty message, so the
    // cancelled result carries only type and status.
    EXPECT_EQ(value.contains("message"), !c.message.empty()) << text;
    if (!c.message.empty()) {
      EXPECT_EQ(value.value("message", ""), c.message) << text;
    }
  }
  // Exact texts as pages match them.
  EXPECT_EQ(PrintResultJson(platform::PrintOutcome::kCancelled),
            R"({"type":"printResult","status":"cancelled"})");
  // Compares whole strings, which pins member order and the absence of spaces; parsing alone would
  // not check either.
  EXPECT_EQ(
      PrintResultJson(platform::PrintOutcome::kPrinterUnavailable),
      R"({"type":"printResult","status":"error","message":"The selected printer is unavailable."})");
}

}  // namespace
}  // namespace tavrin
