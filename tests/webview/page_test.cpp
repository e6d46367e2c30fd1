/*
 * Implements the helpers the page tests share. Header names are built once from the program's
 * constants and lowered, and they are read out of logged request entries to check the
 * identification headers against this device's key and name. LogMark counts a log's entries when
 * it is made, so later requests can be told apart. The fixture starts each probe with its own data
 * suffix, waits for its ready line, and on a missing line fails with everything the probe has
 * printed.
 */
#include "page_test.h"

#include <cstdlib>

#include "common/mivora_constants.h"
#include "common/text.h"
#include "platform/device_identity.h"

namespace tavrin::testing {

using nlohmann::json;

namespace {

// Each printed line is indented and followed by the probe's stderr, so failure messages show both.
std::string Lines(const ProbeProcess& probe) {
  std::string all;
  for (const std::string& l : probe.Lines()) all += "  " + l + "\n";
  return all + probe.Stderr();
}

}  // namespace

const MivoraHeaderNames& Names() {
  namespace c = constants;
  // Built on the first call and kept, so every later call returns the same lowered names.
  static const MivoraHeaderNames names = {
      {AsciiLower(c::kWebFlagHeader1.Reveal()), AsciiLower(c::kWebFlagHeader2.Reveal()),
       AsciiLower(c::kWebKeyHeader1.Reveal()), AsciiLower(c::kWebKeyHeader2.Reveal()),
       AsciiLower(c::kWebNameHeader1.Reveal()), AsciiLower(c::kWebNameHeader2.Reveal()),
       "desktop-app"},
      AsciiLower(c::kNavigateHeaderName.Reveal()),
      AsciiLower(c::kInitHeader1Name.Reveal()),
      AsciiLower(c::kInitHeader2Name.Reveal())};
  return names;
}

std::string Header(const json& entry, const std::string& name) {
  const json& headers = entry.value("headers", json::object());
  // An absent header and a non-string value both give "", so a check against "" cannot tell them
  // apart.
  return headers.contains(name) && headers[name].is_string() ? headers[name].get<std::string>()
                                                             : "";
}

std::string EntryHost(const json& entry) {
  const std::string host = Header(entry, "host");
  // With no colon, find returns npos and substr keeps the whole host; "a.example:8443" gives
  // "a.example".
  return host.substr(0, host.find(':'));
}

bool IsPageRequest(const json& entry) {
  return entry.value("method", "") != "HEAD" &&
         Header(entry, "user-agent").find("AppleWebKit") != std::string::npos;
}

void ExpectIdentification(const json& entry, bool expected) {
  const std::string what =
      entry.value("path", "") + "?" + entry.value("query", "") + " on " + EntryHost(entry);
  if (!expected) {
    for (const std::string& name : Names().identification) {
      EXPECT_EQ(Header(entry, name), "") << name << " for " << what;
    }
    return;
  }
  const std::string key = platform::GetDeviceKey();
  const std::string device = platform::GetDeviceName();
  const std::vector<std::string>& names = Names().identification;
  // Relies on the order in Names(): indices 0 and 1 are flags, 2 and 3 the key, and 4 and 5 the
  // name.
  const std::vector<std::pair<std::string, std::string>> wanted = {
      {"desktop-app", "true"}, {names[0], "1"},    {names[1], "1"},   {names[2], key},
      {names[3], key},         {names[4], device}, {names[5], device}};
  for (const auto& [name, value] : wanted) {
    EXPECT_EQ(Header(entry, name), value) << name << " for " << what;
  }
}

void ExpectNoMivoraHeaders(const json& entry) {
  ExpectIdentification(entry, false);
  const std::string what = entry.value("path", "") + "?" + entry.value("query", "");
  for (const std::string& name : {Names().navigate, Names().init1, Names().init2}) {
    EXPECT_EQ(Header(entry, name), "") << name << " for " << what;
  }
}

// start_ may read path_ here because path_ is declared first and so is set first.
LogMark::LogMark(std::string path) : path_(std::move(path)), start_(ReadRequestLog(path_).size()) {}

std::vector<json> LogMark::Since() const {
  std::vector<json> all = ReadRequestLog(path_);
  // std::min keeps begin from passing end if the log now has fewer entries than at the mark.
  return std::vector<json>(all.begin() + static_cast<std::ptrdiff_t>(std::min(start_, all.size())),
                           all.end());
}

void PageTest::SetUpTestSuite() {
  // The probes keep their web data here.
  setenv("XDG_DATA_HOME", TemporaryFolder().c_str(), 1);
}

std::unique_ptr<ProbeProcess> PageTest::Start(std::vector<std::string> args) {
  // Shared by every Start call in the process, so probes get distinct suffixes such as probe-1 and
  // probe-2.
  static int count = 0;
  args.insert(args.end(), {"--data-suffix", "probe-" + std::to_string(++count)});
  auto probe = std::make_unique<ProbeProcess>(std::move(args));
  const std::optional<std::string> ready = probe->WaitForPrefix("ready ", 60s);
  EXPECT_TRUE(ready.has_value()) << probe->Stderr();
  if (ready) {
    // rfind at position 0 is a prefix test.
    EXPECT_TRUE(ready->rfind("ready 1 ", 0) == 0) << *ready;
  }
  return probe;
}

std::string PageTest::Expect(ProbeProcess& probe, const std::string& line) {
  const std::optional<std::string> seen =
      probe.WaitFor([&line](const std::string& l) { return l == line; });
  if (!seen) ADD_FAILURE() << "no line: " << line << "\nlines so far:\n" << Lines(probe);
  // Returns "" after a failure so the test can go on.
  return seen.value_or("");
}

std::string PageTest::ExpectPrefix(ProbeProcess& probe, const std::string& prefix,
                                   std::chrono::milliseconds limit) {
  const std::optional<std::string> seen = probe.WaitForPrefix(prefix, limit);
  if (!seen) ADD_FAILURE() << "no line starting: " << prefix << "\nlines so far:\n" << Lines(probe);
  return seen.value_or("");
}

}  // namespace tavrin::testing
