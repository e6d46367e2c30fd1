// The web process's policy without a browser: which requests load the main
// frame's document, the window kinds' main-frame rules, and what is reported
// to the host.
#include "player/web_extension/page_policy.h"

#include <gtest/gtest.h>

#include <map>

#include "common/platform_constants.h"
#include "player/web_extension/start_data.h"

namespace tavrin::web_extension {
namespace {

constexpr char kLesson[] = "https://learn.mivora.example/content/lesson/index.html";
constexpr char kBase[] = "https://learn.mivora.example";

struct TrackerStep {
  const char* announced;  // MainFrameStarted before the request, or nullptr
  const char* uri;
  const char* redirectedFrom;  // or nullptr
  bool mainDocument;
};

TEST(MainFrameTrackerTest, TellsTheMainDocumentFromEveryOtherRequest) {
  const std::vector<TrackerStep> steps = {
      {nullptr, "https://a.example/x.css", nullptr, false},                 // nothing announced yet
      {"https://a.example/", "https://a.example/img.png", nullptr, false},  // other address
      {nullptr, "https://a.example/", nullptr, true},                       // the announced one
      {nullptr, "https://a.example/", nullptr, false},                      // only once
      {"https://a.example/", "https://a.example/", nullptr, false},     // re-announced after load
      {nullptr, "https://b.example/next", "https://a.example/", true},  // its redirect
      {nullptr, "https://c.example/", "https://elsewhere.example/", false},
      {"https://b.example/next", "https://b.example/next", nullptr, false},
      {"https://d.example/", "https://d.example/", nullptr, true},
  };
  MainFrameTracker tracker;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TrackerStep& step = steps[i];
    if (step.announced != nullptr) tracker.MainFrameStarted(step.announced);
    std::optional<std::string_view> from;
    if (step.redirectedFrom != nullptr) from = step.redirectedFrom;
    EXPECT_EQ(tracker.IsMainDocument(step.uri, from), step.mainDocument) << "step " << i;
  }
}

StartData Start(WindowKind window, std::string base = kBase) {
  StartData start;
  start.window = window;
  start.apiBaseUrl = std::move(base);
  start.deviceKey = "a2V5";
  start.deviceName = "Test Device";
  start.contentUrl = kLesson;
  start.contentType = "pdf";
  return start;
}

bool HasHeader(const RequestVerdict& verdict, const std::string& name) {
  for (const RequestHeader& header : verdict.headers) {
    if (header.name == name) return true;
  }
  return false;
}

TEST(PagePolicyTest, PlayerRuleRefusesOnlyMainFrameNavigations) {
  PagePolicy policy(Start(WindowKind::kPlayer),
                    [](const std::string&, std::uint16_t) { return PinCheck::kPassed; });
  MainFrameTracker page;
  const std::string elsewhere = "https://www.sibling-site.test/page";

  // As a frame's document or a picture it is only subject to the request rules.
  RequestVerdict verdict = policy.Decide(page, elsewhere, std::nullopt);
  EXPECT_FALSE(verdict.refused);

  page.MainFrameStarted(elsewhere);
  verdict = policy.Decide(page, elsewhere, std::nullopt);
  EXPECT_TRUE(verdict.refused);
  EXPECT_EQ(verdict.answerUri, kRefusedNavigation);

  // The content with another query is fine, and so is its redirect target
  // when the rule allows it.
  const std::string content = std::string(kLesson) + "?page=2";
  page.MainFrameStarted(content);
  verdict = policy.Decide(page, content, std::nullopt);
  EXPECT_FALSE(verdict.refused);
  EXPECT_TRUE(HasHeader(verdict, "desktop-app"));
  verdict = policy.Decide(page, elsewhere, content);
  EXPECT_TRUE(verdict.refused) << "a redirect of the main document leaves the content's site";
}

TEST(PagePolicyTest, InitWindowLearnsTheOriginOfMainFrameNavigationsOnly) {
  PagePolicy policy(Start(WindowKind::kInit, "https://mivora.example"),
                    [](const std::string&, std::uint16_t) { return PinCheck::kPassed; });
  MainFrameTracker page;
  const std::string school = "https://school.unpinned.example/course?id=4";
  const std::string init_header = constants::kInitHeader1Name.Reveal();

  // A frame on another site teaches nothing and gets no platform headers.
  RequestVerdict verdict = policy.Decide(page, school, std::nullopt);
  EXPECT_TRUE(verdict.learnedOrigin.empty());
  EXPECT_FALSE(HasHeader(verdict, init_header));
  EXPECT_EQ(policy.ApiBase(), "https://mivora.example");

  // The main frame going there makes it the platform, for this very request.
  page.MainFrameStarted(school);
  verdict = policy.Decide(page, school, std::nullopt);
  EXPECT_EQ(verdict.learnedOrigin, "https://school.unpinned.example");
  EXPECT_EQ(policy.ApiBase(), "https://school.unpinned.example");
  EXPECT_TRUE(HasHeader(verdict, init_header));
  EXPECT_TRUE(HasHeader(verdict, constants::kWebFlagHeader1.Reveal()));
}

struct PinCase {
  const char* name;
  std::string uri;
  PinCheck check;
  const char* answer;  // nullptr: allowed
  std::string failureHost;
  std::string mismatchHost;
};

TEST(PagePolicyTest, RefusedRequestsAndWhatTheHostIsTold) {
  const std::vector<PinCase> cases = {
      {"pins pass", "https://learn.mivora-learn.example:8443/a.svg", PinCheck::kPassed, nullptr, "",
       ""},
      {"pins fail", "https://learn.mivora-learn.example:8443/a.svg", PinCheck::kFailed,
       kRefusedBlocked, "learn.mivora-learn.example", ""},
      {"primary domain intercepted", "https://learn.mivora.example:8443/a.svg",
       PinCheck::kIntercepted, kRefusedBlocked, "", "learn.mivora.example"},
      {"plain HTTP to the platform", "http://learn.mivora.example:8080/a.svg", PinCheck::kFailed,
       kRefusedHttpsRequired, "", ""},
      // Malformed hosts are refused without a report: a page could otherwise
      // end the program with a false interception report.
      {"user-info", "https://user@learn.mivora.example/a.svg", PinCheck::kFailed, kRefusedBlocked,
       "", ""},
      {"IPv6 literal", "https://[::1]:443/a.svg", PinCheck::kFailed, kRefusedBlocked, "", ""},
      {"percent sign", "https://learn%2emivora.example/a.svg", PinCheck::kFailed, kRefusedBlocked,
       "", ""},
  };
  for (const PinCase& c : cases) {
    std::map<std::string, int> checked;
    PagePolicy policy(Start(WindowKind::kPlayer), [&](const std::string& host, std::uint16_t) {
      ++checked[host];
      return c.check;
    });
    MainFrameTracker page;
    const RequestVerdict verdict = policy.Decide(page, c.uri, std::nullopt);
    EXPECT_EQ(verdict.refused, c.answer != nullptr) << c.name;
    EXPECT_EQ(verdict.answerUri, c.answer != nullptr ? c.answer : "") << c.name;
    EXPECT_EQ(verdict.pinFailureHost, c.failureHost) << c.name;
    EXPECT_EQ(verdict.pinMismatchHost, c.mismatchHost) << c.name;
  }
}

TEST(StartDataTest, RoundTripsAndRefusesOtherShapes) {
  StartData start = Start(WindowKind::kInit);
  start.pins = {{"learn.mivora.example", {"pin-a", "pin-b"}}, {"mivora-learn.example", {}}};
  GVariant* packed = g_variant_ref_sink(PackStartData(start));
  const std::optional<StartData> unpacked = UnpackStartData(packed);
  ASSERT_TRUE(unpacked.has_value());
  EXPECT_EQ(*unpacked, start);
  g_variant_unref(packed);

  GVariant* other = g_variant_ref_sink(g_variant_new("(us)", 0u, "x"));
  EXPECT_FALSE(UnpackStartData(other).has_value());
  g_variant_unref(other);
  EXPECT_FALSE(UnpackStartData(nullptr).has_value());

  GVariantBuilder no_pins;
  g_variant_builder_init(&no_pins, G_VARIANT_TYPE("a(sas)"));
  GVariant* unknown_window =
      g_variant_ref_sink(g_variant_new(kStartDataType, 7u, "", "", "", "", "", &no_pins));
  EXPECT_FALSE(UnpackStartData(unknown_window).has_value());
  g_variant_unref(unknown_window);
}

}  // namespace
}  // namespace tavrin::web_extension
