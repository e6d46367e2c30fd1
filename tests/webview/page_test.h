// What the page tests share: the platform's header names as it logs them,
// reading its request log, and a fixture that starts probes and waits for
// their lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "webview_harness.h"

namespace tavrin::testing {

inline constexpr char kLesson[] = "https://learn.mivora.example/content/lesson/index.html";

// Header names as the platform logs them (lower case).
struct MivoraHeaderNames {
  // desktop-app and the six identification headers.
  std::vector<std::string> identification;
  std::string navigate;
  std::string init1;
  std::string init2;
};
const MivoraHeaderNames& Names();

// A header of a logged request; empty when absent.
std::string Header(const nlohmann::json& entry, const std::string& name);
// The host the request was sent to, without the port.
std::string EntryHost(const nlohmann::json& entry);
// A request of a page (the engine's), not the probe's own or a pin check.
bool IsPageRequest(const nlohmann::json& entry);

// Every platform request carries the identification headers (the key and
// name ones only when the device has them); no other host ever sees one.
void ExpectIdentification(const nlohmann::json& entry, bool expected);
// Not one identification header, nor the program's navigation or init
// headers.
void ExpectNoMivoraHeaders(const nlohmann::json& entry);

// Requests a platform logged since the mark (the sandbox's by default).
class LogMark {
 public:
  explicit LogMark(std::string path = SandboxLog());
  std::vector<nlohmann::json> Since() const;

 private:
  std::string path_;
  std::size_t start_;
};

class PageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();

  // A probe whose web host came up.
  static std::unique_ptr<ProbeProcess> Start(std::vector<std::string> args);
  // Waits for the exact line; a failure lists every line seen.
  static std::string Expect(ProbeProcess& probe, const std::string& line);
  // Waits for a line that starts with prefix; a failure lists every line.
  static std::string ExpectPrefix(ProbeProcess& probe, const std::string& prefix,
                                  std::chrono::milliseconds limit = 20s);
};

}  // namespace tavrin::testing
