// The WinHTTP transport against the local Mivora servers, under Wine inside
// the network sandbox (tools/sandbox/wine-in-sandbox.sh): the chain check of
// every request runs on its connection's verified chain before anything is
// sent, and the exchange keeps the transport's contract (no redirects, the
// time-outs, the size cap, the requests as given).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/mivora_constants.h"
#include "platform/https_transport.h"
#include "platform/request_url.h"
#include "platform/windows/stop_request_windows.h"
#include "sandbox_servers.h"

namespace tavrin::platform {
namespace {

using nlohmann::json;
using testing::RequestWatch;
using testing::SandboxLogPath;
using testing::ServerLogPath;
using Outcome = TransportResult::Outcome;
using Pins = std::vector<std::string>;

constexpr std::size_t kCap = 1 << 20;
constexpr char kMivora[] = "https://learn.mivora.example";
constexpr int kTimedOut = 12002;  // WinHTTP's time-out

// The pins make-fixtures.sh computed with OpenSSL (fixtures/pins.txt).
std::string FixturePin(const std::string& name) {
  std::ifstream in(testing::FixturesDir() + "/pins.txt");
  std::string label, pin;
  while (in >> label >> pin) {
    if (label == name) return pin;
  }
  return {};
}

Pins PinsOfFixture(const std::string& name) {
  return PinsOfPemChain(testing::FixturesDir() + "/" + name + ".crt");
}

TransportRequest Request(const std::string& url, std::string method = "GET") {
  std::optional<RequestUrl> parsed = RequestUrl::Parse(url);
  EXPECT_TRUE(parsed.has_value()) << url;
  TransportRequest request(std::move(*parsed));
  request.method = std::move(method);
  return request;
}

// A check that accepts the chains meeting `accepted` and keeps what it saw.
struct RecordingCheck {
  Pins accepted;
  std::vector<Pins> seen;

  ChainCheck Check() {
    return [this](const Pins& chain) {
      seen.push_back(chain);
      for (const std::string& pin : chain) {
        for (const std::string& good : accepted) {
          if (pin == good) return true;
        }
      }
      return false;
    };
  }
};

std::string VersionPath() {
  return constants::kVersionPath.Reveal();
}

class HttpsTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareHttps(); }
};

TEST_F(HttpsTransport, PinsOfPemFilesAreThoseOfTheFixtures) {
  EXPECT_EQ(PinsOfFixture("mivora"), Pins{FixturePin("mivora")});
  EXPECT_EQ(PinsOfFixture("root-ca"), Pins{FixturePin("root-ca")});
  EXPECT_EQ(FixturePin("mivora").size(), 44u);
  EXPECT_TRUE(PinsOfPemChain(testing::FixturesDir() + "/no-such.crt").empty());
  EXPECT_TRUE(PinsOfPemChain(testing::FixturesDir() + "/pins.txt").empty());
}

// Which chain reaches the check, and what happens to the request, for the
// genuine server and for interceptors: nothing is sent on a refused chain.
TEST_F(HttpsTransport, ChainCheckDecidesBeforeAnythingIsSent) {
  const Pins genuine_chain = {FixturePin("mivora"), FixturePin("root-ca")};
  const Pins rogue_chain = {PinsOfFixture("rogue")[0], PinsOfFixture("rogue-ca")[0]};
  const struct {
    const char* what;
    std::string url;
    std::string log;  // the server's log
    Pins accepted;
    Outcome outcome;
    bool checked;      // the check saw a verified chain
    Pins chain_shown;  // what it saw
  } cases[] = {
      {"genuine, leaf pinned",
       "https://learn.mivora.example/echo-headers",
       SandboxLogPath(),
       {FixturePin("mivora")},
       Outcome::kOk,
       true,
       genuine_chain},
      {"genuine, root pinned",
       "https://learn.mivora.example/echo-headers",
       SandboxLogPath(),
       {FixturePin("root-ca")},
       Outcome::kOk,
       true,
       genuine_chain},
      {"genuine, outside the pins",
       "https://learn.mivora.example/echo-headers",
       SandboxLogPath(),
       {FixturePin("backup-1")},
       Outcome::kChainRejected,
       true,
       genuine_chain},
      {"interceptor trusted by the system",
       "https://learn.mivora.example:8443/echo-headers",
       ServerLogPath("rogue"),
       {FixturePin("mivora")},
       Outcome::kChainRejected,
       true,
       rogue_chain},
      // The pinned certificate sent along proves nothing: pins are checked on
      // the chain that was verified.
      {"interceptor sending the pinned certificate along",
       "https://learn.mivora.example:8444/echo-headers",
       ServerLogPath("rogue-pinned"),
       {FixturePin("mivora")},
       Outcome::kChainRejected,
       true,
       rogue_chain},
      {"self-signed, trusted by nobody",
       "https://learn.mivora.example:8447/echo-headers",
       ServerLogPath("untrusted"),
       {FixturePin("mivora")},
       Outcome::kSendFailed,
       false,
       {}},
      {"certificate of another name",
       "https://learn.mivora.example:8448/echo-headers",
       ServerLogPath("other-name"),
       {FixturePin("mivora")},
       Outcome::kSendFailed,
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpsSession session("tavrin-test", {}, kCap);
    ASSERT_TRUE(session.valid());
    RecordingCheck check{c.accepted, {}};
    TransportRequest request = Request(c.url);
    request.headers = {{"X-Secret", "top-secret"}};
    request.chain_check = check.Check();
    const RequestWatch server(c.log);
    const TransportResult result = session.Perform(request);
    EXPECT_EQ(result.outcome, c.outcome) << result.transport_code << " " << result.transport_text;
    const bool passed = c.outcome == Outcome::kOk;
    EXPECT_EQ(result.connected, passed);
    EXPECT_EQ(result.status, passed ? 200 : 0);
    if (c.checked) {
      ASSERT_EQ(check.seen.size(), 1u);
      EXPECT_EQ(check.seen[0], c.chain_shown);
    } else {
      EXPECT_TRUE(check.seen.empty());
    }
    const std::vector<json> requests = server.Requests();
    ASSERT_EQ(requests.size(), passed ? 1u : 0u);
    if (passed) {
      EXPECT_EQ(requests[0]["headers"]["x-secret"], "top-secret");
    }
  }
}

// A kept-alive connection was checked when it was made; each request on it
// is checked again, against the pins in force now, before it goes out.
TEST_F(HttpsTransport, KeptAliveConnectionIsCheckedBeforeEachRequest) {
  HttpsSession session("tavrin-test", {}, kCap);
  RecordingCheck check{{FixturePin("mivora")}, {}};
  const RequestWatch server(SandboxLogPath());
  const auto get = [&](const std::string& call) {
    TransportRequest request = Request("https://learn.mivora.example/echo-headers?call=" + call);
    request.chain_check = check.Check();
    return session.Perform(request);
  };
  EXPECT_EQ(get("1").outcome, Outcome::kOk);
  EXPECT_EQ(get("2").outcome, Outcome::kOk);
  check.accepted = {FixturePin("backup-1")};  // the pins change
  const TransportResult refused = get("3");
  EXPECT_EQ(refused.outcome, Outcome::kChainRejected);
  EXPECT_FALSE(refused.connected);
  check.accepted = {FixturePin("root-ca")};
  EXPECT_EQ(get("4").outcome, Outcome::kOk);

  EXPECT_EQ(check.seen.size(), 4u);  // once per request
  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["query"], "call=1");
  EXPECT_EQ(requests[1]["query"], "call=2");
  EXPECT_EQ(requests[2]["query"], "call=4");
  // The second request went on the first one's connection; the refused
  // connection was dropped, so the last one needed a new one.
  EXPECT_EQ(requests[0]["remote_port"], requests[1]["remote_port"]);
  EXPECT_NE(requests[1]["remote_port"], requests[2]["remote_port"]);
}

// Without reuse every request makes a connection and a handshake of its own:
// an interceptor that shows the genuine chain to the first connection only
// gets nothing past it.
TEST_F(HttpsTransport, WithoutReuseEachRequestHandshakesAnew) {
  HttpsSession session("tavrin-test", {}, kCap);
  session.set_connection_reuse(false);
  RecordingCheck check{{FixturePin("mivora")}, {}};
  const RequestWatch interceptor(ServerLogPath("two-faced"));
  const auto get = [&](const std::string& call) {
    TransportRequest request =
        Request("https://www.mivora-learn.example:8446/echo-headers?call=" + call);
    request.chain_check = check.Check();
    return session.Perform(request).outcome;
  };
  EXPECT_EQ(get("1"), Outcome::kOk);
  EXPECT_EQ(get("2"), Outcome::kChainRejected);
  const std::vector<json> requests = interceptor.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["query"], "call=1");

  const RequestWatch server(SandboxLogPath());
  for (const char* call : {"a", "b"}) {
    TransportRequest request = Request(std::string(kMivora) + "/echo-headers?call=" + call);
    EXPECT_EQ(session.Perform(request).outcome, Outcome::kOk);
  }
  const std::vector<json> fresh = server.Requests();
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_NE(fresh[0]["remote_port"], fresh[1]["remote_port"]);
}

TEST_F(HttpsTransport, RequestsGoOutAsGiven) {
  HttpsSession session("tavrin-test/1", {}, kCap);
  const RequestWatch server(SandboxLogPath());

  TransportRequest put = Request(std::string(kMivora) + "/echo-headers?a=1&b=%20", "PUT");
  put.headers = {{"X-Desktop-Key", "key=="}, {"Content-Type", "text/x-test"}};
  put.body = "a=1&b=2+3";
  const TransportResult put_result = session.Perform(put);
  ASSERT_EQ(put_result.outcome, Outcome::kOk) << put_result.transport_text;
  const json echoed = json::parse(put_result.body, nullptr, false);
  EXPECT_EQ(echoed["x-desktop-key"], "key==");
  EXPECT_EQ(echoed["content-type"], "text/x-test");
  EXPECT_EQ(echoed["content-length"], "9");
  EXPECT_EQ(echoed["user-agent"], "tavrin-test/1");
  EXPECT_EQ(echoed["host"], "learn.mivora.example");
  EXPECT_FALSE(echoed.contains("expect"));
  EXPECT_FALSE(echoed.contains("cookie"));

  const TransportResult post =
      session.Perform(Request(std::string(kMivora) + "/echo-headers", "POST"));
  const json empty = json::parse(post.body, nullptr, false);
  EXPECT_EQ(empty["content-length"], "0");
  EXPECT_FALSE(empty.contains("content-type"));

  const TransportResult head = session.Perform(Request(std::string(kMivora) + "/", "HEAD"));
  EXPECT_EQ(head.outcome, Outcome::kOk);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");

  // Plain HTTP (the request layer allows it to the loopback host only).
  const TransportResult plain = session.Perform(Request("http://127.0.0.1:8080/echo-headers"));
  EXPECT_EQ(plain.outcome, Outcome::kOk);
  EXPECT_TRUE(plain.connected);

  // A line break in a header would add one nobody asked for.
  TransportRequest injected = Request(std::string(kMivora) + "/echo-headers");
  injected.headers = {{"X-Name", "a\r\nX-Injected: 1"}};
  EXPECT_EQ(session.Perform(injected).outcome, Outcome::kSetupFailed);

  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0]["method"], "PUT");
  EXPECT_EQ(requests[0]["path"], "/echo-headers");
  EXPECT_EQ(requests[0]["query"], "a=1&b=%20");
  EXPECT_EQ(requests[0]["body"], "a=1&b=2+3");
  EXPECT_EQ(requests[1]["method"], "POST");
  EXPECT_EQ(requests[2]["method"], "HEAD");
  EXPECT_EQ(requests[3]["scheme"], "http");
}

// The answer to a redirect is the result, with its head; nothing is sent
// where it points, so the request's headers never leave for another host.
TEST_F(HttpsTransport, RedirectsAreReturnedNotFollowed) {
  HttpsSession session("tavrin-test", {}, kCap);
  const struct {
    int status;
    const char* reason;
  } redirects[] = {{301, "Moved Permanently"},
                   {302, "Found"},
                   {303, "See Other"},
                   {307, "Temporary Redirect"},
                   {308, "Permanent Redirect"}};
  for (const auto& [status, reason] : redirects) {
    SCOPED_TRACE(status);
    const RequestWatch server(SandboxLogPath());  // also files.unpinned.example's
    TransportRequest request =
        Request(std::string(kMivora) + "/redirect?status=" + std::to_string(status) +
                "&to=https%3A%2F%2Ffiles.unpinned.example%2Fecho-headers");
    request.headers = {{"X-Secret", "top-secret"}};
    const TransportResult result = session.Perform(request);
    EXPECT_EQ(result.outcome, Outcome::kOk);
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.reason, reason);
    const auto location =
        std::find_if(result.headers.begin(), result.headers.end(),
                     [](const auto& header) { return header.first == "Location"; });
    ASSERT_NE(location, result.headers.end());
    EXPECT_EQ(location->second, "https://files.unpinned.example/echo-headers");
    const std::vector<json> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/redirect");
  }
}

// The send and receive time-outs end a silent line, before the answer or in
// its middle; a server nobody answers for fails at once.
TEST_F(HttpsTransport, SilentExchangesEndAfterTheirTimeOut) {
  using std::chrono::milliseconds;
  const struct {
    const char* what;
    std::string url;
    milliseconds limit;
    Outcome outcome;
    long status;
    int code;  // 0: any
    milliseconds at_most;
  } cases[] = {
      {"no answer", std::string(kMivora) + "/slow/answer", milliseconds(1000),
       Outcome::kReceiveFailed, 0, kTimedOut, milliseconds(3000)},
      {"answer stalls after its first bytes", "https://learn.mivora.example:8445" + VersionPath(),
       milliseconds(1500), Outcome::kReceiveFailed, 200, kTimedOut, milliseconds(3500)},
      {"nobody listening", "https://learn.mivora.example:9/", milliseconds(1000),
       Outcome::kSendFailed, 0, 0, milliseconds(3000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpsSession session("tavrin-test", {c.limit, c.limit, c.limit, c.limit}, kCap);
    const auto started = std::chrono::steady_clock::now();
    const TransportResult result = session.Perform(Request(c.url));
    EXPECT_EQ(result.outcome, c.outcome) << result.transport_text;
    EXPECT_EQ(result.status, c.status);
    if (c.code != 0) {
      EXPECT_EQ(result.transport_code, c.code);
    } else {
      EXPECT_NE(result.transport_code, 0);
    }
    EXPECT_FALSE(result.transport_text.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.at_most);
  }
}

TEST_F(HttpsTransport, AnswersBeyondTheCapOrCutShortFail) {
  const struct {
    const char* what;
    std::string url;
    std::size_t cap;
    Outcome outcome;
  } cases[] = {
      {"announced length above the cap", std::string(kMivora) + "/content/sample-lesson.pdf", 100,
       Outcome::kBodyTooLarge},
      {"streamed past the cap", "https://learn.mivora.example:8449" + VersionPath(), 64 << 10,
       Outcome::kBodyTooLarge},
      {"shorter than announced", "https://learn.mivora.example:8450" + VersionPath(), kCap,
       Outcome::kReceiveFailed},
      {"within the cap", std::string(kMivora) + "/content/sample-lesson.pdf", kCap, Outcome::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HttpsSession session("tavrin-test", {}, c.cap);
    const TransportResult result = session.Perform(Request(c.url));
    EXPECT_EQ(result.outcome, c.outcome) << result.transport_text;
    EXPECT_EQ(result.status, 200);
    if (c.outcome == Outcome::kOk) {
      EXPECT_TRUE(result.body.starts_with("%PDF"));
    }
  }
}

// Last in this file: a stop request is the whole process's, once.
TEST_F(HttpsTransport, NothingGoesOutOnceTheProgramIsEnding) {
  HttpsSession session("tavrin-test", {}, kCap);
  ASSERT_EQ(session.Perform(Request(std::string(kMivora) + "/")).outcome, Outcome::kOk);
  ASSERT_TRUE(RecordStopRequest(StopRequest::kWindowClose));
  const TransportResult result = session.Perform(Request(std::string(kMivora) + "/"));
  EXPECT_EQ(result.outcome, Outcome::kSendFailed);
  EXPECT_EQ(result.transport_text, "the program is ending");
  EXPECT_FALSE(result.connected);
}

}  // namespace
}  // namespace tavrin::platform
