// The pin check in the engine's own TLS handshakes, against interceptors on
// a platform name inside the sandbox. Nothing checks a host before the
// engine connects: a two-faced interceptor gives its first connection the
// genuine chain, so each case asks twice, and what stops the second
// connection is the check in its handshake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "page_test.h"

namespace tavrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kInterceptedHost[] = "learn.mivora-learn.example";

std::string Origin(int port) {
  return "https://" + std::string(kInterceptedHost) + ":" + std::to_string(port);
}

bool Logged(const std::string& logPath, const std::string& marker) {
  return !RequestsFor(ReadRequestLog(logPath), marker).empty();
}

// Waits up to limit for a logged request whose path or query holds marker.
bool WaitUntilLogged(const std::string& logPath, const std::string& marker,
                     std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!Logged(logPath, marker)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// A page of the program's (no origin) with body in it.
std::string PageWith(const std::string& body) {
  const std::string page = TemporaryFolder() + "/page.html";
  std::ofstream(page) << "<!DOCTYPE html><html><body>" << body << "</body></html>";
  return page;
}

class EngineTlsTest : public PageTest {
 protected:
  static std::unique_ptr<ProbeProcess> StartProbe(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--api-base", "https://learn.mivora.example", "--mivora-pins"};
    args.insert(args.end(), more.begin(), more.end());
    return Start(std::move(args));
  }

  // Waits a moment and ends the probe, which must still be running and must
  // have reported nothing.
  static void ExpectQuiet(ProbeProcess& probe) {
    probe.WaitFor([](const std::string&) { return false; }, 2s);
    EXPECT_EQ(probe.Finish(), 0) << probe.Stderr();
    EXPECT_THAT(probe.Stderr(), Not(HasSubstr("Diagnostic Code")));
  }
};

struct AskCase {
  const char* name;
  // "navigate URL" or "html BODY", with %O for the interceptor's origin:
  // the request of its kind twice, each on a connection of its own.
  const char* command;
};

class TwoFacedTest : public EngineTlsTest, public ::testing::WithParamInterface<AskCase> {};

// The interceptor shows the genuine chain to the first connection and its
// own to every later one, and takes one request per connection.
TEST_P(TwoFacedTest, NothingPastTheFirstConnectionAndTheInterceptionIsReported) {
  const AskCase& c = GetParam();
  constexpr int kPort = 8443;
  ExtraMivoraServer interceptor(kPort, {"--two-faced"});
  ASSERT_TRUE(interceptor.ready());
  std::string command = c.command;
  for (std::size_t at = command.find("%O"); at != std::string::npos; at = command.find("%O")) {
    command.replace(at, 2, Origin(kPort));
  }
  if (command.rfind("html ", 0) == 0) command = "html " + PageWith(command.substr(5));

  auto probe = StartProbe();
  probe->Send(command);
  // The diagnostic dialog (console form) ends the probe with code 0.
  EXPECT_EQ(probe->WaitForExit(30s), 0) << probe->Stderr();
  EXPECT_THAT(probe->Stderr(),
              HasSubstr("Diagnostic Code:\nMITM_PIN_" + std::string(kInterceptedHost)));
  // The genuine first connection carried one request; nothing came after.
  EXPECT_LE(ReadRequestLog(interceptor.logPath()).size(), 1u)
      << "requests past the first connection";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TwoFacedTest,
    ::testing::Values(
        // The lesson's document, then its own files.
        AskCase{"Document", "navigate %O/content/lesson/index.html?m=document"},
        AskCase{"Frame", "html <iframe src='%O/content/lesson/index.html?m=frame'></iframe>"},
        AskCase{"Fetch",
                "html <script>fetch('%O/echo-headers?m=fetch1',{mode:'no-cors'}).finally(() => "
                "fetch('%O/echo-headers?m=fetch2',{mode:'no-cors'}))</script>"},
        AskCase{"Image",
                "html <img src='%O/content/lesson/diagram.svg?m=image1' onload=\"this.nextSibling"
                ".src='%O/content/lesson/diagram.svg?m=image2'\"><img>"},
        AskCase{"Media",
                "html <video preload=auto src='%O/content/lesson/clip.mp4?m=media1'></video>"
                "<video preload=auto src='%O/content/lesson/clip.mp4?m=media2'></video>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The targets of synchronous redirects meet the pins in the engine's
// handshake too.
TEST_F(EngineTlsTest, ASynchronousRedirectToAnInterceptorIsReported) {
  ExtraMivoraServer rogue(8443, {"--identity", "rogue"});
  ASSERT_TRUE(rogue.ready());
  const std::string page = "https://learn.mivora.example/pages/sync_requests.html";
  auto probe = StartProbe({"--content-url", page, "--content-type", "html"});
  probe->Send("navigate " + page + "?v=top&rogue=8443");
  EXPECT_EQ(probe->WaitForExit(30s), 0) << probe->Stderr();
  EXPECT_THAT(probe->Stderr(),
              HasSubstr("Diagnostic Code:\nMITM_PIN_" + std::string(kInterceptedHost)));
  EXPECT_TRUE(ReadRequestLog(rogue.logPath()).empty());
}

// A chain the system does not trust, or no server at all, on a connection
// of the engine's own: refused as always, and no interception is reported.
TEST_F(EngineTlsTest, UntrustedChainsAndUnreachableHostsAreQuietRefusals) {
  const std::string folder = TemporaryFolder();
  const std::string cert = folder + "/self.crt";
  const std::string key = folder + "/self.key";
  const std::string make =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=" +
      std::string(kInterceptedHost) + " -addext subjectAltName=DNS:" + kInterceptedHost +
      " -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  constexpr int kUntrusted = 8446;
  constexpr int kNobody = 8449;
  ExtraMivoraServer untrusted(kUntrusted,
                              {"--two-faced", "--later-cert", cert, "--later-key", key});
  ASSERT_TRUE(untrusted.ready());

  auto probe = StartProbe();
  // The first picture has the genuine chain; the second meets the untrusted
  // one; the third finds nobody.
  probe->Send("html " + PageWith("<img src='" + Origin(kUntrusted) +
                                 "/content/lesson/diagram.svg?m=genuine' onload=\"this.nextSibling"
                                 ".src='" +
                                 Origin(kUntrusted) +
                                 "/content/lesson/diagram.svg?m=untrusted'\"><img><img src='" +
                                 Origin(kNobody) + "/content/lesson/diagram.svg?m=nobody'>"));
  ASSERT_TRUE(WaitUntilLogged(untrusted.logPath(), "m=genuine"));
  ExpectQuiet(*probe);
  EXPECT_FALSE(Logged(untrusted.logPath(), "m=untrusted"));
}

// The web processes keep the table they started with; the engine's
// handshakes ask the program, which has the new rule.
TEST_F(EngineTlsTest, APinLearnedAfterTheEngineStartedIsEnforced) {
  ExtraMivoraServer before(8445, {});
  ExtraMivoraServer after(8446, {});
  ASSERT_TRUE(before.ready() && after.ready());
  auto probe = StartProbe();
  probe->Send("html " +
              PageWith("<img src='https://files.unpinned.example:8445/echo-headers?m=before'>"));
  ASSERT_TRUE(WaitUntilLogged(before.logPath(), "m=before"));

  // A key nobody serves.
  probe->Send("pin unpinned.example AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  Expect(*probe, "pinned unpinned.example");
  probe->Send("html " +
              PageWith("<img src='https://files.unpinned.example:8446/echo-headers?m=after'>"));
  EXPECT_EQ(probe->WaitForExit(30s), 0) << probe->Stderr();
  EXPECT_THAT(probe->Stderr(), HasSubstr("Diagnostic Code:\nMITM_PIN_files.unpinned.example"));
  EXPECT_FALSE(Logged(after.logPath(), "m=after"));
}

}  // namespace
}  // namespace tavrin::testing
