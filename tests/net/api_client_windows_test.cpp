// The request layer on the WinHTTP transport against the local Mivora
// servers, under Wine inside the network sandbox
// (tools/sandbox/wine-in-sandbox.sh, tests/support/sandbox_servers.txt): what
// the learner sees of each failure, what reaches which server, and pins
// checked in every handshake and before every request.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>

#include "common/app_context.h"
#include "common/mivora_constants.h"
#include "net/api_client.h"
#include "net/pin_store.h"
#include "net/pinning.h"
#include "net/version_check.h"
#include "platform/device_identity.h"
#include "sandbox_servers.h"

namespace tavrin {
namespace {

using nlohmann::json;
using testing::RequestWatch;
using testing::SandboxLogPath;
using testing::ServerLogPath;

constexpr char kMivora[] = "https://learn.mivora.example";
constexpr char kUnpinned[] = "https://files.unpinned.example";
constexpr char kRefusedMivora[] =
    "Pre-flight SSL Pin validation FAILED for learn.mivora.example. MITM Attack Prevented!";
constexpr char kRefusedLearn[] =
    "Pre-flight SSL Pin validation FAILED for www.mivora-learn.example. MITM Attack Prevented!";

class ApiClientOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    PinStore::Instance().SetPins(DefaultPins());
    AppContext::Instance().SetApiBaseUrl(kMivora);
    ApiClient::SetConnectionReuse(true);
  }
  void TearDown() override {
    PinStore::Instance().SetPins(DefaultPins());
    ApiClient::SetConnectionReuse(true);
  }
};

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

json Echoed(const ApiResponse& response) {
  return json::parse(response.body, nullptr, false);
}

// A rule for a host outside the primary domain: a mismatch is an error text.
void PinOtherDomainToTheMivoraKeys() {
  auto pins = DefaultPins();
  pins.push_back({"mivora-learn.example", pins.front().pins});
  PinStore::Instance().SetPins(pins);
}

TEST_F(ApiClientOnWindows, RefusesWithoutSendingAnything) {
  const struct {
    std::string url, error;
  } cases[] = {
      {"http://learn.mivora.example/echo-headers", "HTTPS required"},
      {"http://files.unpinned.example/", "HTTPS required"},
      {"ftp://learn.mivora.example/file", "Failed to parse URL"},
      {"learn.mivora.example/echo-headers", "Failed to parse URL"},
      {"https://" + std::string(256, 'a') + ".example/", "Failed to parse URL"},
      {std::string(kMivora) + "/" + std::string(2048, 'p'), "Failed to parse URL"},
      // Read two ways: another host for the transport than for the rules.
      {"https://learn%2emivora.example:8443/echo-headers", "Failed to parse URL"},
      {"https://learn.mivora.example\\@files.unpinned.example/echo-headers", "Failed to parse URL"},
      {"https://user@learn.mivora.example:8443/echo-headers", "Failed to parse URL"},
      {"http://127.1:8080/echo-headers", "Failed to parse URL"},
      {"http://2130706433:8080/echo-headers", "Failed to parse URL"},
  };
  const RequestWatch server(SandboxLogPath());
  const RequestWatch rogue(ServerLogPath("rogue"));
  for (const auto& c : cases) {
    const ApiResponse response = Shared().Get(c.url);
    EXPECT_EQ(response.error, c.error) << c.url;
    EXPECT_EQ(response.statusCode, 0u) << c.url;
    EXPECT_FALSE(response.success) << c.url;
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(rogue.Requests().empty());
}

TEST_F(ApiClientOnWindows, TheHostJudgedIsTheHostConnectedTo) {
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
    const RequestWatch server(SandboxLogPath());
    const ApiResponse response = client->Get(c.url);
    EXPECT_TRUE(response.success) << c.url << ": " << response.error;
    const std::vector<json> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u) << c.url;
    EXPECT_EQ(requests[0]["headers"]["host"], c.host) << c.url;
    EXPECT_EQ(requests[0]["path"], c.path) << c.url;
    EXPECT_EQ(requests[0]["query"], c.query) << c.url;
    EXPECT_EQ(requests[0]["headers"].contains("desktop-app"), c.identified) << c.url;
    EXPECT_EQ(requests[0]["headers"].contains("x-secret"), c.identified) << c.url;
  }
}

TEST_F(ApiClientOnWindows, StatusAndBodyPassThroughWithoutPreflight) {
  const RequestWatch server(SandboxLogPath());
  const ApiResponse missing = Shared().Get(std::string(kMivora) + "/no-such-page");
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.statusCode, 404u);
  EXPECT_EQ(missing.error, "");
  EXPECT_NE(missing.body.find("message"), std::string::npos);

  const ApiResponse plain = Shared().Get("http://LocalHost:8080/echo-headers");
  EXPECT_TRUE(plain.success) << plain.error;

  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);  // no pre-flight before either
  EXPECT_EQ(requests[0]["path"], "/no-such-page");
  EXPECT_EQ(requests[1]["scheme"], "http");
}

// Identification headers and the pin-list secret go to the platform only:
// neither to another host, nor where a platform's redirect points.
TEST_F(ApiClientOnWindows, IdentificationHeadersOnlyReachTheMivoraPlatform) {
  const auto client = Opened();
  client->SetHeader("X-Secret", "top-secret");
  client->SetHeader("X-Other", "kept");
  const char* const identification[] = {"desktop-app",   "x-desktop-app", "x-mivora-desktop",
                                        "x-desktop-key", "x-dk-a1f9",     "x-desktop-name",
                                        "x-dn-93xz",     "x-secret"};
  const json mivora = Echoed(client->Get(std::string(kMivora) + "/echo-headers"));
  ASSERT_TRUE(mivora.is_object());
  // The key headers go only with a key: a new prefix may start its
  // management service too slowly for the identity's time limit.
  const std::string key = platform::GetDeviceKey();
  for (const std::string name : identification) {
    const bool key_header = name == "x-desktop-key" || name == "x-dk-a1f9";
    EXPECT_EQ(mivora.contains(name), !key_header || !key.empty()) << name;
  }
  EXPECT_EQ(mivora["desktop-app"], "true");
  EXPECT_EQ(mivora["x-desktop-name"], platform::GetDeviceName());
  if (!key.empty()) {
    EXPECT_EQ(mivora["x-desktop-key"], key);
    EXPECT_EQ(mivora["x-dk-a1f9"], key);
  }
  EXPECT_EQ(mivora["x-other"], "kept");

  const ApiResponse other = client->Get(std::string(kUnpinned) + "/echo-headers");
  ASSERT_TRUE(other.success) << other.error;  // an unpinned host passes the pin check
  const json outside = Echoed(other);
  for (const char* name : identification) EXPECT_FALSE(outside.contains(name)) << name;
  EXPECT_EQ(outside["x-other"], "kept");

  const RequestWatch server(SandboxLogPath());  // files.unpinned.example's too
  const ApiResponse redirect = client->Get(
      std::string(kMivora) + "/redirect?to=https%3A%2F%2Ffiles.unpinned.example%2Fecho-headers");
  EXPECT_EQ(redirect.statusCode, 302u);
  EXPECT_FALSE(redirect.success);
  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["path"], "/redirect");
  EXPECT_EQ(requests[0]["headers"]["host"], "learn.mivora.example");
}

TEST_F(ApiClientOnWindows, FormBodyAndContentTypeAsGiven) {
  const RequestWatch server(SandboxLogPath());
  const json put =
      Echoed(Shared().Put(std::string(kMivora) + "/echo-headers", "a=1&b=2+3", "text/x-test"));
  EXPECT_EQ(put["content-type"], "text/x-test");
  EXPECT_EQ(put["content-length"], "9");
  const json empty = Echoed(Shared().Post(std::string(kMivora) + "/echo-headers", "", ""));
  EXPECT_FALSE(empty.contains("content-type"));
  EXPECT_EQ(empty["content-length"], "0");
  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["method"], "PUT");
  EXPECT_EQ(requests[0]["body"], "a=1&b=2+3");
  EXPECT_EQ(requests[1]["method"], "POST");
}

// Interceptors trusted by the system, and servers nobody trusts or answers:
// refused in the handshake with nothing sent, as the pre-flight text says;
// only a chain outside the pins of the primary domain is an interception.
TEST_F(ApiClientOnWindows, RefusedConnectionsGetNothing) {
  PinOtherDomainToTheMivoraKeys();
  const struct {
    const char* what;
    std::string url;
    std::string server;
    const char* error;
    const char* intercepted;
  } cases[] = {
      {"interceptor", "https://www.mivora-learn.example:8443/echo-headers", "rogue", kRefusedLearn,
       ""},
      {"interceptor sending the pinned certificate along",
       "https://www.mivora-learn.example:8444/echo-headers", "rogue-pinned", kRefusedLearn, ""},
      {"interceptor of the primary domain", "https://learn.mivora.example:8443/echo-headers",
       "rogue", kRefusedMivora, "learn.mivora.example"},
      {"self-signed", "https://learn.mivora.example:8447/echo-headers", "untrusted", kRefusedMivora,
       ""},
      {"certificate of another name", "https://learn.mivora.example:8448/echo-headers",
       "other-name", kRefusedMivora, ""},
      {"nobody listening", "https://learn.mivora.example:9/", "", kRefusedMivora, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RequestWatch server(c.server.empty() ? SandboxLogPath() : ServerLogPath(c.server));
    const ApiResponse response = Shared().Get(c.url);
    EXPECT_EQ(response.error, c.error);
    EXPECT_EQ(response.statusCode, 0u);
    EXPECT_EQ(response.interceptedHost, c.intercepted);
    EXPECT_TRUE(server.Requests().empty());
  }
  const ApiResponse intercepted = Shared().Get("https://learn.mivora.example:8443/");
  EXPECT_EQ(ErrorOf(intercepted), (Error{ErrorCode::kPinMismatch, "SSL_learn.mivora.example"}));
}

// An interceptor that shows the genuine chain to the first connection only:
// every later connection is refused in its handshake, with nothing sent.
TEST_F(ApiClientOnWindows, TwoFacedInterceptorGetsNothingPastItsFirstConnection) {
  PinOtherDomainToTheMivoraKeys();
  ApiClient::SetConnectionReuse(false);
  const RequestWatch interceptor(ServerLogPath("two-faced"));
  const std::string url = "https://www.mivora-learn.example:8446/echo-headers";
  EXPECT_TRUE(Shared().Get(url + "?call=1").success);
  EXPECT_EQ(Shared().Get(url + "?call=2").error, kRefusedLearn);
  const std::vector<json> requests = interceptor.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["query"], "call=1");
}

// The connections the requests came over, by the client's port.
std::set<int> Connections(const std::vector<json>& requests) {
  std::set<int> ports;
  for (const json& request : requests) ports.insert(request["remote_port"].get<int>());
  return ports;
}

TEST_F(ApiClientOnWindows, CallsOfAnyClientShareOneConnection) {
  for (const bool reuse : {true, false}) {
    ApiClient::SetConnectionReuse(reuse);
    const RequestWatch server(SandboxLogPath());
    EXPECT_TRUE(Opened()->Get(std::string(kMivora) + "/echo-headers").success);
    EXPECT_TRUE(Shared().Put(std::string(kMivora) + "/echo-headers", "a=1", "text/plain").success);
    const std::vector<json> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Connections(requests).size(), reuse ? 1u : 2u) << "reuse " << reuse;
  }
}

// A kept-alive connection was checked against the pins in force when it was
// made; a request on it is checked again against the pins in force now,
// before anything is sent.
TEST_F(ApiClientOnWindows, KeptAliveConnectionMeetsThePinsInForceNow) {
  const std::string url = std::string(kUnpinned) + "/echo-headers";
  ASSERT_TRUE(Shared().Get(url).success);
  const RequestWatch server(SandboxLogPath());
  auto pins = DefaultPins();
  pins.push_back({"unpinned.example", {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}});
  PinStore::Instance().SetPins(pins);
  EXPECT_EQ(Shared().Get(url).error,
            "Pre-flight SSL Pin validation FAILED for files.unpinned.example. MITM Attack "
            "Prevented!");
  EXPECT_TRUE(server.Requests().empty());
  // With the rule gone again, the host is reachable as before.
  PinStore::Instance().SetPins(DefaultPins());
  EXPECT_TRUE(Shared().Get(url).success);
}

TEST_F(ApiClientOnWindows, VersionCheckAndPinListOverTheTransport) {
  const Result<VersionInfo> current = CheckAppVersion(4.15, "");
  ASSERT_TRUE(current) << current.error().message;
  EXPECT_FALSE(current->hasUpdate);
  EXPECT_FALSE(CheckAppVersion(4.15, "https://learn.mivora.example:8450"));  // cut short

  const RequestWatch server(SandboxLogPath());
  const Result<void> loaded = LoadDynamicPins();
  ASSERT_TRUE(loaded) << loaded.error().message;
  const auto learn = PinStore::Instance().FindPins("www.mivora-learn.example");
  ASSERT_TRUE(learn.has_value());
  EXPECT_FALSE(learn->pins.empty());
  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["headers"]["x-secret"], constants::kPinListSecret.Reveal());
}

// The page-host pre-flight: only a verified chain outside the pins counts as
// interception; a server nobody trusts is just unreachable, and is tried
// again next time.
TEST_F(ApiClientOnWindows, PreflightOfPageHosts) {
  EXPECT_EQ(PreflightHost("learn.mivora.example", 443), PinVerdict::kPassed);
  EXPECT_EQ(PreflightHost("learn.mivora.example", 8443), PinVerdict::kChainRefused);
  EXPECT_EQ(PreflightHost("learn.mivora.example", 8447), PinVerdict::kUnreachable);
  EXPECT_FALSE(PinStore::Instance().IsValidated("learn.mivora.example:8447"));
  EXPECT_TRUE(PinStore::Instance().IsValidated("learn.mivora.example:443"));
}

// Last: the platform logs a delayed answer only when its delay is over, after
// the tests that watch its log.
TEST_F(ApiClientOnWindows, SilentServersHitTheTimeOut) {
  using std::chrono::milliseconds;
  const struct {
    const char* what;
    std::string url;
    milliseconds limit;
    milliseconds at_most;
  } cases[] = {
      {"no answer", std::string(kMivora) + "/slow/answer", milliseconds(1000), milliseconds(3000)},
      {"answer stalls after its first bytes",
       "https://learn.mivora.example:8445" + constants::kVersionPath.Reveal(), milliseconds(1500),
       milliseconds(3500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto client = Opened({c.limit, c.limit, c.limit, c.limit});
    const auto started = std::chrono::steady_clock::now();
    const ApiResponse response = client->Get(c.url);
    EXPECT_EQ(response.error, "Receive failed: 12002");  // WinHTTP's time-out
    EXPECT_EQ(response.statusCode, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.at_most);
  }
}

}  // namespace
}  // namespace tavrin
