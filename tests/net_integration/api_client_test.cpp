// The request layer against the local Mivora server, inside the sandbox where the
// platform's real names resolve to it.
#include "net/api_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "common/app_context.h"
#include "diag/interception_dialog.h"
#include "mivora_process.h"
#include "net/pin_store.h"
#include "platform/https_transport.h"

namespace tavrin {
namespace {

using testing::ReadRequestLog;
using testing::SandboxLogPath;
using testing::ScopedMivoraServer;

constexpr char kMivora[] = "https://learn.mivora.example";
constexpr char kUnpinned[] = "https://files.unpinned.example";

class ApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PinStore::Instance().SetPins(DefaultPins());
    AppContext::Instance().SetApiBaseUrl(kMivora);
  }
  static std::size_t LoggedRequests() { return ReadRequestLog(SandboxLogPath()).size(); }
};

// The shared client, and clients of their own; the transport is always there
// in these tests.
ApiClient& Shared() {
  Result<ApiClient*> client = ApiClient::Shared();
  EXPECT_TRUE(client);
  return **client;
}

std::unique_ptr<ApiClient> Opened(platform::TransportTimeouts timeouts = {}) {
  Result<std::unique_ptr<ApiClient>> client = ApiClient::Open(timeouts);
  EXPECT_TRUE(client);
  return std::move(client).value();
}

nlohmann::json EchoedHeaders(const ApiResponse& response) {
  return nlohmann::json::parse(response.body, nullptr, false);
}

TEST_F(ApiClientTest, RefusesWithoutSendingAnything) {
  const struct {
    std::string url, error;
  } cases[] = {
      {"http://learn.mivora.example/echo-headers", "HTTPS required"},
      {"http://files.unpinned.example/", "HTTPS required"},
      {"ftp://learn.mivora.example/file", "Failed to parse URL"},
      {"learn.mivora.example/echo-headers", "Failed to parse URL"},
      {"https://" + std::string(256, 'a') + ".example/", "Failed to parse URL"},
      {std::string(kMivora) + "/" + std::string(2048, 'p'), "Failed to parse URL"},
  };
  const std::size_t before = LoggedRequests();
  for (const auto& c : cases) {
    const ApiResponse response = Shared().Get(c.url);
    EXPECT_EQ(response.error, c.error) << c.url;
    EXPECT_EQ(response.statusCode, 0u);
    EXPECT_FALSE(response.success);
  }
  EXPECT_EQ(LoggedRequests(), before);
}

// URLs that one reader takes for a platform URL and another connects
// elsewhere: an interceptor for the platform's names would get them with no
// pin rule, or a third party would get the identification headers.
TEST_F(ApiClientTest, UrlsReadTwoWaysReachNoServer) {
  ScopedMivoraServer rogue(8443, {"--identity", "rogue"});
  ASSERT_TRUE(rogue.ready());
  const auto client = Opened();
  client->SetHeader("X-Secret", "top-secret");
  const char* const urls[] = {
      "https://learn%2emivora.example:8443/echo-headers",
      "https://learn.mivora.example.:8443/echo-headers",
      "https://learn.mivora.example\\@files.unpinned.example/echo-headers",
      "https://learn.mivora.example:8443\\@files.unpinned.example/echo-headers",
      "https://files.unpinned.example\\@learn.mivora.example:8443/echo-headers",
      "https://user@learn.mivora.example:8443/echo-headers",
      "http://127.1:8080/echo-headers",
      "http://2130706433:8080/echo-headers",
  };
  const std::size_t before = LoggedRequests();
  for (const char* url : urls) {
    const ApiResponse response = client->Get(url);
    EXPECT_EQ(response.error, "Failed to parse URL") << url;
    EXPECT_EQ(response.statusCode, 0u) << url;
  }
  EXPECT_EQ(LoggedRequests(), before);
  EXPECT_TRUE(ReadRequestLog(rogue.logPath()).empty());
}

TEST_F(ApiClientTest, TheHostJudgedIsTheHostConnectedTo) {
  const auto client = Opened();
  client->SetHeader("X-Secret", "top-secret");
  const struct {
    const char* url;
    const char* host;  // as the server saw it
    bool identified;
    const char* path;
    const char* query;
  } cases[] = {
      {"https://LEARN.Mivora.Example/echo-headers?a=1#b", "learn.mivora.example", true,
       "/echo-headers", "a=1"},
      {"https://learn.mivora.example#@files.unpinned.example/", "learn.mivora.example", true, "/",
       ""},
      {"https://files.unpinned.example?@learn.mivora.example/", "files.unpinned.example", false,
       "/", "@learn.mivora.example/"},
  };
  for (const auto& c : cases) {
    const std::size_t before = LoggedRequests();
    const ApiResponse response = client->Get(c.url);
    EXPECT_TRUE(response.success) << c.url << ": " << response.error;
    const auto log = ReadRequestLog(SandboxLogPath());
    ASSERT_EQ(log.size(), before + 1) << c.url;  // the request alone
    const nlohmann::json& request = log.back();
    EXPECT_EQ(request["headers"]["host"], c.host) << c.url;
    EXPECT_EQ(request["path"], c.path) << c.url;
    EXPECT_EQ(request["query"], c.query) << c.url;
    EXPECT_EQ(request["headers"].contains("x-desktop-key"), c.identified) << c.url;
    EXPECT_EQ(request["headers"].contains("x-secret"), c.identified) << c.url;
  }
}

TEST_F(ApiClientTest, PlainHttpToLoopbackGoesWithoutPreflight) {
  for (const char* url :
       {"http://127.0.0.1:8080/echo-headers", "http://LocalHost:8080/echo-headers"}) {
    const std::size_t before = LoggedRequests();
    const ApiResponse response = Shared().Get(url);
    EXPECT_TRUE(response.success) << url << ": " << response.error;
    const auto log = ReadRequestLog(SandboxLogPath());
    ASSERT_EQ(log.size(), before + 1) << url;
    EXPECT_EQ(log.back()["method"], "GET");
  }
}

TEST_F(ApiClientTest, NoPreflightRequestAndStatusPassesThrough) {
  const std::size_t before = LoggedRequests();
  const ApiResponse missing = Shared().Get(std::string(kMivora) + "/no-such-page");
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.statusCode, 404u);
  EXPECT_EQ(missing.error, "");
  EXPECT_NE(missing.body.find("message"), std::string::npos);

  const ApiResponse redirect = Shared().Get(std::string(kMivora) + "/redirect");
  EXPECT_EQ(redirect.statusCode, 302u);
  EXPECT_FALSE(redirect.success);

  const auto log = ReadRequestLog(SandboxLogPath());
  ASSERT_EQ(log.size(), before + 2);  // GET, GET: the redirect is not followed
  EXPECT_EQ(log[before]["path"], "/no-such-page");
  EXPECT_EQ(log[before + 1]["path"], "/redirect");
}

TEST_F(ApiClientTest, IdentificationHeadersOnlyForMivora) {
  const auto client = Opened();
  client->SetHeader("X-Secret", "top-secret");
  client->SetHeader("X-Other", "kept");
  const nlohmann::json mivora = EchoedHeaders(client->Get(std::string(kMivora) + "/echo-headers"));
  ASSERT_TRUE(mivora.is_object());
  for (const char* name : {"desktop-app", "x-desktop-app", "x-mivora-desktop", "x-desktop-key",
                           "x-dk-a1f9", "x-desktop-name", "x-dn-93xz", "x-secret", "x-other"}) {
    EXPECT_TRUE(mivora.contains(name)) << name;
  }
  EXPECT_EQ(mivora["desktop-app"], "true");
  EXPECT_EQ(mivora["x-dk-a1f9"], mivora["x-desktop-key"]);

  const ApiResponse other = client->Get(std::string(kUnpinned) + "/echo-headers");
  ASSERT_TRUE(other.success) << other.error;  // an unpinned host passes both pin checks
  const nlohmann::json outside = EchoedHeaders(other);
  for (const char* name : {"desktop-app", "x-desktop-app", "x-mivora-desktop", "x-desktop-key",
                           "x-dk-a1f9", "x-desktop-name", "x-dn-93xz", "x-secret"}) {
    EXPECT_FALSE(outside.contains(name)) << name;
  }
  EXPECT_EQ(outside["x-other"], "kept");
}

TEST_F(ApiClientTest, FormBodyAndContentTypeAsGiven) {
  const ApiResponse put =
      Shared().Put(std::string(kMivora) + "/echo-headers", "a=1&b=2+3", "text/x-test");
  const nlohmann::json headers = EchoedHeaders(put);
  EXPECT_EQ(headers["content-type"], "text/x-test");
  EXPECT_EQ(headers["content-length"], "9");
  const auto log = ReadRequestLog(SandboxLogPath());
  EXPECT_EQ(log.back()["body"], "a=1&b=2+3");
  EXPECT_EQ(log.back()["method"], "PUT");

  const nlohmann::json empty =
      EchoedHeaders(Shared().Post(std::string(kMivora) + "/echo-headers", "", ""));
  EXPECT_FALSE(empty.contains("content-type"));
  EXPECT_EQ(empty["content-length"], "0");
}

// A rule for a host outside the primary domain: a mismatch is an error text.
void PinOtherDomainToTheMivoraKeys() {
  auto pins = DefaultPins();
  pins.push_back({"mivora-learn.example", pins.front().pins});
  PinStore::Instance().SetPins(pins);
}

TEST_F(ApiClientTest, InterceptedConnectionsAreRefusedInTheHandshake) {
  const std::string rogue_leaf = testing::FixturesDir() + "/rogue.crt";
  const std::string mivora_cert = testing::FixturesDir() + "/mivora.crt";
  const struct {
    const char* what;
    std::vector<std::string> args;
  } servers[] = {
      {"interceptor certificate", {"--identity", "rogue"}},
      // The pinned certificate sent along proves nothing: pins are checked on
      // the chain that was verified.
      {"pinned certificate appended", {"--identity", "rogue", "--chain", mivora_cert}},
  };
  PinOtherDomainToTheMivoraKeys();
  for (const auto& server : servers) {
    ScopedMivoraServer rogue(8443, server.args);
    ASSERT_TRUE(rogue.ready()) << server.what;
    const ApiResponse response = Shared().Get("https://www.mivora-learn.example:8443/echo-headers");
    EXPECT_EQ(response.error,
              "Pre-flight SSL Pin validation FAILED for www.mivora-learn.example. MITM Attack "
              "Prevented!")
        << server.what;
    EXPECT_EQ(response.interceptedHost, "") << server.what;
    EXPECT_TRUE(ReadRequestLog(rogue.logPath()).empty()) << server.what;
  }
  (void)rogue_leaf;
}

// An interceptor that shows the genuine chain to the first connection only:
// every later connection is refused in its handshake, with nothing sent.
TEST_F(ApiClientTest, TwoFacedInterceptorGetsNothingPastItsFirstConnection) {
  PinOtherDomainToTheMivoraKeys();
  ScopedMivoraServer interceptor(8446, {"--two-faced"});
  ASSERT_TRUE(interceptor.ready());
  ApiClient::SetConnectionReuse(false);
  const std::string url = "https://www.mivora-learn.example:8446/echo-headers";
  EXPECT_TRUE(Shared().Get(url + "?call=1").success);
  const ApiResponse second = Shared().Get(url + "?call=2");
  ApiClient::SetConnectionReuse(true);
  EXPECT_EQ(second.error,
            "Pre-flight SSL Pin validation FAILED for www.mivora-learn.example. MITM Attack "
            "Prevented!");
  const auto log = ReadRequestLog(interceptor.logPath());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["query"], "call=1");
  PinStore::Instance().SetPins(DefaultPins());
}

TEST_F(ApiClientTest, UnreachableServerReportsThePreflightText) {
  const ApiResponse response = Shared().Get("https://learn.mivora.example:9/");
  EXPECT_EQ(
      response.error,
      "Pre-flight SSL Pin validation FAILED for learn.mivora.example. MITM Attack Prevented!");
}

TEST_F(ApiClientTest, InterceptionOfThePrimaryDomainEndsTheProgram) {
  ScopedMivoraServer rogue(8444, {"--identity", "rogue"});
  ASSERT_TRUE(rogue.ready());
  // The request layer says so; the caller ends the program with its reason.
  const ApiResponse response = Shared().Get("https://learn.mivora.example:8444/");
  EXPECT_EQ(response.interceptedHost, "learn.mivora.example");
  const Error error = ErrorOf(response);
  EXPECT_EQ(error, (Error{ErrorCode::kPinMismatch, "SSL_learn.mivora.example"}));
  EXPECT_EXIT(ShowInterceptionDialogAndExit(error.message), ::testing::ExitedWithCode(0),
              "Diagnostic Code:\nSSL_learn.mivora.example");
}

TEST_F(ApiClientTest, SlowServerHitsTheReceiveTimeOut) {
  const std::chrono::milliseconds second(1000);
  const auto client = Opened({second, second, second, second});
  const auto started = std::chrono::steady_clock::now();
  const ApiResponse response = client->Get(std::string(kMivora) + "/slow/answer");
  EXPECT_EQ(response.error, "Receive failed: 28");  // libcurl's time-out code
  EXPECT_EQ(response.statusCode, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

// The idle time-out counts silence: an answer that stops after its first
// bytes is given up one time-out later, however fast those bytes came.
TEST_F(ApiClientTest, AnswerStallingAfterItsFirstBytesHitsTheIdleTimeOut) {
  ScopedMivoraServer stalling(8445, {"--fault", "slow", "--fault-on", "version"});
  ASSERT_TRUE(stalling.ready());
  const std::chrono::milliseconds two_seconds(2000);
  const auto client = Opened({two_seconds, two_seconds, two_seconds, two_seconds});
  const auto started = std::chrono::steady_clock::now();
  const ApiResponse response =
      client->Get("https://learn.mivora.example:8445/api/desktop/app-version/latest");
  EXPECT_EQ(response.error, "Receive failed: 28");
  EXPECT_EQ(response.statusCode, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
}

// The connections the requests logged from `first` on came over, by the
// client's port.
std::set<int> ConnectionsSince(std::size_t first) {
  const auto log = ReadRequestLog(SandboxLogPath());
  std::set<int> ports;
  for (std::size_t i = first; i < log.size(); ++i) ports.insert(log[i]["remote_port"].get<int>());
  return ports;
}

TEST_F(ApiClientTest, CallsOfAnyClientShareOneConnection) {
  for (bool reuse : {true, false}) {
    ApiClient::SetConnectionReuse(reuse);
    const std::size_t before = LoggedRequests();
    EXPECT_TRUE(Opened()->Get(std::string(kMivora) + "/echo-headers").success);
    EXPECT_TRUE(Shared().Put(std::string(kMivora) + "/echo-headers", "a=1", "text/plain").success);
    const auto log = ReadRequestLog(SandboxLogPath());
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before]["method"], "GET");
    EXPECT_EQ(log[before + 1]["method"], "PUT");
    EXPECT_EQ(ConnectionsSince(before).size(), reuse ? 1u : 2u) << "reuse " << reuse;
  }
  ApiClient::SetConnectionReuse(true);
}

// A kept-alive connection was checked against the pins in force when it was
// made; a request on it is checked again against the pins in force now,
// before anything is sent.
TEST_F(ApiClientTest, KeptAliveConnectionMeetsThePinsInForceNow) {
  const std::string url = std::string(kUnpinned) + "/echo-headers";
  ASSERT_TRUE(Shared().Get(url).success);
  const std::size_t before = LoggedRequests();
  auto pins = DefaultPins();
  pins.push_back({"unpinned.example", {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}});
  PinStore::Instance().SetPins(pins);
  const ApiResponse response = Shared().Get(url);
  EXPECT_EQ(response.error,
            "Pre-flight SSL Pin validation FAILED for files.unpinned.example. MITM Attack "
            "Prevented!");
  EXPECT_EQ(LoggedRequests(), before);
  // And with the rule gone again, the host is reachable as before.
  PinStore::Instance().SetPins(DefaultPins());
  EXPECT_TRUE(Shared().Get(url).success);
}

}  // namespace
}  // namespace tavrin
