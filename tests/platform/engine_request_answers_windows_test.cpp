// The program's answers to the engine's page requests, against the local
// Mivora servers under Wine inside the network sandbox: each request goes
// out over the pinned transport on a worker, comes back on the main thread
// as the engine's response is made of, and nothing reaches a host that is
// gone or a request that was given up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/mivora_constants.h"
#include "platform/engine_tls_checks.h"
#include "platform/main_loop.h"
#include "platform/windows/engine_request_answers.h"
#include "sandbox_servers.h"

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::RequestWatch;
using testing::SandboxLogPath;
using testing::ServerLogPath;
using Kind = EngineAnswerFailure::Kind;

constexpr char kMivora[] = "https://learn.mivora.example";

EngineRequest Request(const std::string& url, std::string method = "GET") {
  std::optional<RequestUrl> parsed = RequestUrl::Parse(url);
  EXPECT_TRUE(parsed.has_value()) << url;
  EngineRequest request(std::move(*parsed));
  request.method = std::move(method);
  return request;
}

std::optional<std::string> HeaderOf(const HeaderPairs& headers, const std::string& name) {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Runs the main thread's loop until `done` or the deadline.
void PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    DrainPendingEvents();
    std::this_thread::sleep_for(2ms);
  }
}

// One callback's outcome and the thread it ran on.
struct Received {
  std::optional<EngineAnswerOutcome> outcome;
  std::thread::id thread;
  int calls = 0;
};

EngineRequestAnswers::OnAnswer Into(const std::shared_ptr<Received>& into) {
  return [into](EngineAnswerOutcome outcome) {
    into->outcome = std::move(outcome);
    into->thread = std::this_thread::get_id();
    ++into->calls;
  };
}

// The pin checks as the program starts them: the platform's fixture keys
// pass, every other verified chain is refused and reported.
class EngineRequestAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkMainThread();
    const std::vector<std::string> pins = PinsOfPemChain(testing::FixturesDir() + "/mivora.crt");
    ASSERT_EQ(pins.size(), 1u);
    EngineTlsChecks::Callbacks callbacks;
    callbacks.chainMeetsPins = [pin = pins[0]](const std::string&, std::uint16_t,
                                               const std::vector<std::string>& chain) {
      return std::find(chain.begin(), chain.end(), pin) != chain.end();
    };
    callbacks.onChainRefused = [this](const std::string& host) {
      const std::lock_guard guard(lock_);
      reported_.push_back(host);
    };
    auto started = EngineTlsChecks::Start("", std::move(callbacks));
    ASSERT_TRUE(started) << started.error().message;
    checks_ = std::move(started).value();
  }

  std::vector<std::string> Reported() {
    const std::lock_guard guard(lock_);
    return reported_;
  }

  static EngineRequestAnswers::Settings Settings() {
    EngineRequestAnswers::Settings settings;
    settings.userAgent = "tavrin-answers-test";
    return settings;
  }

  // Asks and runs the loop until the answer is there.
  static std::shared_ptr<Received> Ask(EngineRequestAnswers& answers, EngineRequest request) {
    auto received = std::make_shared<Received>();
    answers.Answer(std::move(request), Into(received));
    PumpUntil([&] { return received->calls > 0; }, 30s);
    EXPECT_EQ(received->calls, 1);
    return received;
  }

 private:
  std::unique_ptr<EngineTlsChecks> checks_;
  std::mutex lock_;
  std::vector<std::string> reported_;
};

TEST_F(EngineRequestAnswersTest, AGetComesBackOnTheMainThreadWithItsHeadersAndBody) {
  EngineRequestAnswers answers(Settings());
  const RequestWatch server(SandboxLogPath());
  const std::shared_ptr<Received> got = Ask(answers, Request(std::string(kMivora) + "/attachment"));
  ASSERT_TRUE(got->outcome.has_value());
  EXPECT_EQ(got->thread, std::this_thread::get_id());
  ASSERT_TRUE(got->outcome->ok()) << got->outcome->error().message;
  const EngineAnswer& answer = got->outcome->value();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.reason, "OK");
  EXPECT_EQ(answer.body, "TAVRIN-ATTACHMENT-PAYLOAD\n");
  EXPECT_EQ(HeaderOf(answer.headers, "Content-Disposition"),
            "attachment; filename=\"lesson-notes.txt\"");
  EXPECT_EQ(HeaderOf(answer.headers, "Content-Type"), "text/plain");
  // The framing is the transport's; the engine takes the body whole.
  EXPECT_EQ(HeaderOf(answer.headers, "Content-Length"), std::nullopt);
  EXPECT_EQ(HeaderOf(answer.headers, "Connection"), std::nullopt);
  EXPECT_EQ(HeaderOf(answer.headers, "Keep-Alive"), std::nullopt);
  EXPECT_EQ(server.Requests().size(), 1u);
}

// A POST goes out with its body and the engine's headers, less those the
// exchange sets itself or that belong to the engine's own connection.
TEST_F(EngineRequestAnswersTest, APostGoesOutWithItsBodyAndTheHeadersThatHold) {
  EngineRequestAnswers answers(Settings());
  const RequestWatch server(SandboxLogPath());
  EngineRequest request = Request(std::string(kMivora) + "/echo-headers?lesson=3", "POST");
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Host", "files.unpinned.example"},
                     {"Content-Length", "999"},
                     {"User-Agent", "the engine's own"},
                     {"Accept-Encoding", "gzip, deflate, br"},
                     {"Connection", "keep-alive, X-Engine-Hop"},
                     {"X-Engine-Hop", "1"},
                     {"Keep-Alive", "timeout=5"},
                     {"Expect", "100-continue"},
                     {":authority", "files.unpinned.example"},
                     {"Referer", "https://learn.mivora.example/lesson"},
                     {"Accept-Language", "ar, en;q=0.8"}};
  request.body = "answer=42&note=%D9%85";
  const std::shared_ptr<Received> got = Ask(answers, std::move(request));
  ASSERT_TRUE(got->outcome.has_value() && got->outcome->ok());
  EXPECT_EQ(got->outcome->value().status, 200);

  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const json& sent = requests[0];
  EXPECT_EQ(sent["method"], "POST");
  EXPECT_EQ(sent["query"], "lesson=3");
  EXPECT_EQ(sent["body"], "answer=42&note=%D9%85");
  const json& headers = sent["headers"];
  EXPECT_EQ(headers["host"], "learn.mivora.example");
  EXPECT_EQ(headers["content-length"], "21");
  EXPECT_EQ(headers["user-agent"], "tavrin-answers-test");
  EXPECT_EQ(headers["content-type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(headers["referer"], "https://learn.mivora.example/lesson");
  EXPECT_EQ(headers["accept-language"], "ar, en;q=0.8");
  for (const char* gone : {"accept-encoding", "x-engine-hop", "expect", ":authority"}) {
    EXPECT_FALSE(headers.contains(gone)) << gone;
  }
}

// A redirect is the answer: the engine follows it through its own request
// hook, so nothing goes where it points from here.
TEST_F(EngineRequestAnswersTest, ARedirectComesBackUnfollowed) {
  EngineRequestAnswers answers(Settings());
  const RequestWatch server(SandboxLogPath());  // also files.unpinned.example's
  const std::string target = "https://files.unpinned.example/echo-headers";
  const std::shared_ptr<Received> got =
      Ask(answers, Request(std::string(kMivora) +
                           "/redirect?status=302&to=https%3A%2F%2Ffiles.unpinned.example%2Fecho-"
                           "headers"));
  ASSERT_TRUE(got->outcome.has_value() && got->outcome->ok());
  const EngineAnswer& answer = got->outcome->value();
  EXPECT_EQ(answer.status, 302);
  EXPECT_EQ(answer.reason, "Found");
  EXPECT_EQ(HeaderOf(answer.headers, "Location"), target);
  EXPECT_EQ(answer.body, "Redirect");
  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["path"], "/redirect");
}

// Each way an exchange can fail comes back as its kind; only a chain that
// verifies but fails the pins counts as interception, and nothing at all
// reaches such a server.
TEST_F(EngineRequestAnswersTest, FailuresComeBackByKindAndOnlyInterceptionIsReported) {
  const struct {
    const char* what;
    std::string url;
    std::string log;  // the server's log ("" when nobody listens)
    std::size_t cap;
    Kind kind;
    bool reported;
    std::size_t reached;  // requests the server saw
  } cases[] = {
      {"interceptor trusted by the system", "https://learn.mivora.example:8443/echo-headers",
       ServerLogPath("rogue"), 1 << 20, Kind::kChainRefused, true, 0},
      {"certificate nobody trusts", "https://learn.mivora.example:8447/echo-headers",
       ServerLogPath("untrusted"), 1 << 20, Kind::kSendFailed, false, 0},
      {"nobody listening", "https://learn.mivora.example:9/", "", 1 << 20, Kind::kSendFailed, false,
       0},
      {"answer shorter than announced",
       "https://learn.mivora.example:8450" + constants::kVersionPath.Reveal(),
       ServerLogPath("truncated"), 1 << 20, Kind::kReceiveFailed, false, 1},
      {"answer larger than the cap", std::string(kMivora) + "/content/sample-lesson.pdf",
       SandboxLogPath(), 100, Kind::kTooLarge, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EngineRequestAnswers::Settings settings = Settings();
    settings.maxBodyBytes = c.cap;
    EngineRequestAnswers answers(settings);
    const std::optional<RequestWatch> server =
        c.log.empty() ? std::nullopt : std::optional<RequestWatch>(c.log);
    const std::size_t reportedBefore = Reported().size();
    const std::shared_ptr<Received> got = Ask(answers, Request(c.url));
    ASSERT_TRUE(got->outcome.has_value());
    ASSERT_FALSE(got->outcome->ok());
    EXPECT_EQ(got->outcome->error().kind, c.kind) << got->outcome->error().message;
    EXPECT_FALSE(got->outcome->error().message.empty());
    const std::vector<std::string> reported = Reported();
    EXPECT_EQ(reported.size() - reportedBefore, c.reported ? 1u : 0u);
    if (c.reported && !reported.empty()) {
      EXPECT_EQ(reported.back(), "learn.mivora.example");
    }
    if (server) {
      EXPECT_EQ(server->Requests().size(), c.reached);
    }
  }
}

// The server holds /slow/ answers 4 s (TAVRIN_MIVORA_ARGS). With two at
// once, a third request waits for a worker; a cancelled one never goes out
// and never calls back.
TEST_F(EngineRequestAnswersTest, AtMostTheLimitGoOutAtOnceAndACancelledRequestNever) {
  EngineRequestAnswers::Settings settings = Settings();
  settings.maxParallel = 2;
  EngineRequestAnswers answers(settings);
  const RequestWatch server(SandboxLogPath());
  std::vector<std::shared_ptr<Received>> got;
  for (const char* call : {"1", "2", "cancelled", "3"}) {
    got.push_back(std::make_shared<Received>());
    const EngineRequestAnswers::RequestId id = answers.Answer(
        Request(std::string(kMivora) + "/slow/answer?call=" + call), Into(got.back()));
    if (std::string(call) == "cancelled") answers.Cancel(id);
  }
  PumpUntil([&] { return got[0]->calls + got[1]->calls + got[3]->calls == 3; }, 30s);
  PumpUntil([] { return false; }, 200ms);  // room for a stray callback
  for (const std::size_t i : {0u, 1u, 3u}) {
    ASSERT_EQ(got[i]->calls, 1) << i;
    ASSERT_TRUE(got[i]->outcome->ok()) << got[i]->outcome->error().message;
    EXPECT_EQ(got[i]->outcome->value().body, "slow answer\n");
  }
  EXPECT_EQ(got[2]->calls, 0);

  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<long long> received;
  for (const json& request : requests) {
    EXPECT_NE(request["query"], "call=cancelled");
    received.push_back(request["received_ns"].get<long long>());
  }
  std::sort(received.begin(), received.end());
  // The third went out only once one of the first two was answered.
  EXPECT_LT(received[1] - received[0], 2'000'000'000LL);
  EXPECT_GT(received[2] - received[0], 3'500'000'000LL);
}

// The host goes away, or gives a request up, while its exchange runs: the
// destructor returns at once, and no callback ever runs for either.
TEST_F(EngineRequestAnswersTest, NothingCallsBackAfterTheOwnerIsGoneOrTheRequestGivenUp) {
  const RequestWatch server(SandboxLogPath());
  auto destroyedGot = std::make_shared<Received>();
  auto cancelledGot = std::make_shared<Received>();
  auto owner = std::make_unique<EngineRequestAnswers>(Settings());
  EngineRequestAnswers keeper(Settings());
  owner->Answer(Request(std::string(kMivora) + "/slow/answer?call=owner-gone"), Into(destroyedGot));
  const EngineRequestAnswers::RequestId cancelled = keeper.Answer(
      Request(std::string(kMivora) + "/slow/answer?call=given-up"), Into(cancelledGot));
  PumpUntil([] { return false; }, 1s);  // both are on their way now

  const auto destroying = std::chrono::steady_clock::now();
  const auto destroyedAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
  owner.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - destroying, 500ms);
  keeper.Cancel(cancelled);

  // Past the server's delay: both answers have come and been dropped.
  PumpUntil([&] { return server.Requests().size() == 2; }, 15s);
  PumpUntil([] { return false; }, 1s);
  EXPECT_EQ(destroyedGot->calls, 0);
  EXPECT_EQ(cancelledGot->calls, 0);
  const std::vector<json> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const json& request : requests) {
    // It was under way when its owner went.
    EXPECT_LT(request["received_ns"].get<long long>(), destroyedAtNs) << request["query"];
  }

  // The keeper still answers.
  const std::shared_ptr<Received> after = Ask(keeper, Request(std::string(kMivora) + "/"));
  ASSERT_TRUE(after->outcome.has_value() && after->outcome->ok());
  EXPECT_EQ(after->outcome->value().status, 200);
}

// What goes out of the engine's headers, and what comes back to it.
TEST(EngineRequestHeaders, OnlyTheEndToEndHeadersPass) {
  const HeaderPairs outgoing = OutgoingEngineHeaders({
      {"Accept", "text/html"},
      {"host", "elsewhere.example"},
      {"CONTENT-LENGTH", "5"},
      {"User-Agent", "engine"},
      {"Accept-Encoding", "gzip"},
      {"Connection", "Upgrade, x-private"},
      {"X-Private", "1"},
      {"Upgrade", "websocket"},
      {"TE", "trailers"},
      {"Proxy-Authorization", "Basic e30="},
      {"Bad Name", "1"},
      {"X-Split", "a\r\nX-Injected: 1"},
      {"", "empty"},
      {"Cookie", "a=1"},
      {"Cookie", "b=2"},
      {"Range", "bytes=0-99"},
  });
  EXPECT_EQ(
      outgoing,
      (HeaderPairs{
          {"Accept", "text/html"}, {"Cookie", "a=1"}, {"Cookie", "b=2"}, {"Range", "bytes=0-99"}}));

  const HeaderPairs incoming = IncomingEngineHeaders({
      {"Content-Type", "application/pdf"},
      {"Content-Length", "1234"},
      {"Transfer-Encoding", "chunked"},
      {"connection", "close, X-Hop"},
      {"x-hop", "1"},
      {"Keep-Alive", "timeout=5"},
      {"Trailer", "X-Checksum"},
      {"Content-Encoding", "gzip"},
      {"Set-Cookie", "a=1; Secure"},
      {"Set-Cookie", "b=2; HttpOnly"},
      {"Content-Range", "bytes 0-99/1234"},
  });
  EXPECT_EQ(incoming, (HeaderPairs{{"Content-Type", "application/pdf"},
                                   {"Content-Encoding", "gzip"},
                                   {"Set-Cookie", "a=1; Secure"},
                                   {"Set-Cookie", "b=2; HttpOnly"},
                                   {"Content-Range", "bytes 0-99/1234"}}));
}

}  // namespace
}  // namespace tavrin::platform
