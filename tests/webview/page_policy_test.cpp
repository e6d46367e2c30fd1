// The web process's policy without a browser: which requests load the main
// frame's document, the window kinds' main-frame rules, and what is reported
// to the host.
#include "player/web_extension/page_policy.h"

#include <gtest/gtest.h>

#include <map>

#include "common/platform_constants.h"
#include "platform/linux/web_extension_protocol.h"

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
                    [](const std::string&, std::uint16_t) { return PinVerdict::kPassed; });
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
                    [](const std::string&, std::uint16_t) { return PinVerdict::kPassed; });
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

struct PolicyCase {
  const char* name;
  std::string uri;
  bool mainDocument;  // announced as the main frame's next document
  PinVerdict pins;
  const char* answer;  // nullptr: allowed
  std::string failureHost;
  bool checked;  // the pin check ran
};

// What each request becomes and what the host is told.
TEST(PagePolicyTest, RefusedRequestsAndWhatTheHostIsTold) {
  const std::vector<PolicyCase> cases = {
      {"pins pass", "https://learn.mivora-learn.example:8443/a.svg", false, PinVerdict::kPassed,
       nullptr, "", true},
      // Failing closed without a false alarm: nothing shows interception.
      {"unreachable", "https://learn.mivora-learn.example:8443/a.svg", false,
       PinVerdict::kUnreachable, kRefusedBlocked, "", true},
      {"unreachable document", "https://learn.mivora.example/content/lesson/index.html", true,
       PinVerdict::kUnreachable, kRefusedUnreachable, "", true},
      // A chain outside the pins is interception: the host ends the program.
      {"chain refused", "https://learn.mivora-learn.example:8443/a.svg", false,
       PinVerdict::kChainRefused, kRefusedBlocked, "learn.mivora-learn.example", true},
      {"primary domain chain refused", "https://learn.mivora.example:8443/a.svg", false,
       PinVerdict::kChainRefused, kRefusedBlocked, "learn.mivora.example", true},
      {"plain HTTP to the platform", "http://learn.mivora.example:8080/a.svg", false,
       PinVerdict::kChainRefused, kRefusedHttpsRequired, "", false},
      // Malformed hosts are refused without a report: a page could otherwise
      // end the program with a false interception report.
      {"user-info", "https://user@learn.mivora.example/a.svg", false, PinVerdict::kChainRefused,
       kRefusedBlocked, "", false},
      {"IPv6 literal", "https://[::1]:443/a.svg", false, PinVerdict::kChainRefused, kRefusedBlocked,
       "", false},
      {"percent sign", "https://learn%2emivora.example/a.svg", false, PinVerdict::kChainRefused,
       kRefusedBlocked, "", false},
      // Local files and the toolkit's resources, in a frame or as the page.
      {"local file", "file:///etc/passwd", false, PinVerdict::kPassed, kRefusedLocal, "", false},
      {"local file with a platform host", "FILE://learn.mivora.example/etc/hostname", false,
       PinVerdict::kPassed, kRefusedLocal, "", false},
      {"local file as the page", "file:///etc/passwd", true, PinVerdict::kPassed, kRefusedLocal, "",
       false},
      {"toolkit resource", "resource:///org/gtk/libgtk/theme/Adwaita/gtk.css", false,
       PinVerdict::kPassed, kRefusedLocal, "", false},
      {"other scheme", "ftp://learn.mivora.example/x", false, PinVerdict::kPassed, kRefusedLocal,
       "", false},
      {"no scheme", "learn.mivora.example/x", false, PinVerdict::kPassed, kRefusedLocal, "", false},
      // What pages do load besides the web.
      {"data", "data:image/png;base64,AAAA", false, PinVerdict::kPassed, nullptr, "", false},
      {"blob", "blob:https://learn.mivora.example/1b2c", false, PinVerdict::kPassed, nullptr, "",
       false},
      {"about", "about:srcdoc", false, PinVerdict::kPassed, nullptr, "", false},
      {"PDF viewer", "webkit-pdfjs-viewer://pdfjs/web/viewer.html", false, PinVerdict::kPassed,
       nullptr, "", false},
  };
  for (const PolicyCase& c : cases) {
    std::map<std::string, int> checked;
    PagePolicy policy(Start(WindowKind::kInit), [&](const std::string& host, std::uint16_t) {
      ++checked[host];
      return c.pins;
    });
    MainFrameTracker page;
    if (c.mainDocument) page.MainFrameStarted(c.uri);
    const RequestVerdict verdict = policy.Decide(page, c.uri, std::nullopt);
    EXPECT_EQ(verdict.refused, c.answer != nullptr) << c.name;
    EXPECT_EQ(verdict.answerUri, c.answer != nullptr ? c.answer : "") << c.name;
    EXPECT_EQ(verdict.pinFailureHost, c.failureHost) << c.name;
    EXPECT_EQ(!checked.empty(), c.checked) << c.name;
  }
}

TEST(PagePolicyTest, RedirectOffThePlatformLosesTheIdentificationHeaders) {
  PagePolicy policy(Start(WindowKind::kPlayer),
                    [](const std::string&, std::uint16_t) { return PinVerdict::kPassed; });
  MainFrameTracker page;
  const std::string platform = "https://learn.mivora.example/redirect?to=x";

  RequestVerdict verdict = policy.Decide(page, platform, std::nullopt);
  EXPECT_TRUE(verdict.removeHeaders.empty());
  EXPECT_TRUE(HasHeader(verdict, constants::kWebKeyHeader1.Reveal()));

  // The redirected request starts with the headers of the first one.
  verdict = policy.Decide(page, "https://files.unpinned.example/x", platform);
  EXPECT_FALSE(verdict.refused);
  EXPECT_TRUE(verdict.headers.empty());
  EXPECT_EQ(verdict.removeHeaders, IdentificationHeaderNames());

  // So does the program's own navigation of the main frame.
  page.MainFrameStarted(kLesson);
  verdict = policy.Decide(page, kLesson, std::nullopt);
  EXPECT_TRUE(verdict.removeHeaders.empty());
  verdict = policy.Decide(page, "https://www.youtube.com/embed/x", kLesson);
  EXPECT_FALSE(verdict.refused) << "the video service is an allowed host";
  EXPECT_EQ(verdict.removeHeaders, IdentificationHeaderNames());
}

TEST(PagePolicyTest, LoadsWhoseRedirectsGoUnseenCarryNoIdentification) {
  PagePolicy policy(Start(WindowKind::kPlayer),
                    [](const std::string&, std::uint16_t) { return PinVerdict::kPassed; });
  MainFrameTracker page;
  const std::string platform = "https://learn.mivora.example/redirect?to=x";

  // A synchronous request still goes, to the platform too, but bare.
  RequestVerdict verdict = policy.Decide(page, platform, std::nullopt, {.synchronous = true});
  EXPECT_FALSE(verdict.refused);
  EXPECT_EQ(verdict.removeHeaders, IdentificationHeaderNames());
  for (const std::string& name : IdentificationHeaderNames()) {
    EXPECT_FALSE(HasHeader(verdict, name)) << name;
  }
  // Plain HTTP to the platform stays refused.
  verdict =
      policy.Decide(page, "http://learn.mivora.example/x", std::nullopt, {.synchronous = true});
  EXPECT_TRUE(verdict.refused);

  // No style sheet transform is loaded, from anywhere.
  for (const std::string& uri : {platform, std::string("https://files.unpinned.example/t.xsl")}) {
    verdict = policy.Decide(page, uri, std::nullopt, {.transformStylesheet = true});
    EXPECT_TRUE(verdict.refused) << uri;
    EXPECT_EQ(verdict.answerUri, kRefusedBlocked);
  }
}

TEST(PagePolicyTest, StylesheetTransformsAreToldByTheirAccept) {
  EXPECT_TRUE(AcceptsStylesheetTransform(
      "text/xml, application/xml, application/xhtml+xml, text/xsl, application/rss+xml"));
  EXPECT_TRUE(AcceptsStylesheetTransform("Application/XSLT+XML"));
  EXPECT_FALSE(AcceptsStylesheetTransform("text/html,application/xhtml+xml,*/*;q=0.8"));
  EXPECT_FALSE(AcceptsStylesheetTransform("*/*"));
}

TEST(StartDataTest, RoundTripsAndRefusesOtherShapes) {
  StartData start = Start(WindowKind::kInit);
  start.pins = {{"learn.mivora.example", {"pin-a", "pin-b"}}, {"mivora-learn.example", {}}};
  start.validated = {"learn.mivora.example:443", "cdn.mivora.example:8443"};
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
  GVariantBuilder none_validated;
  g_variant_builder_init(&none_validated, G_VARIANT_TYPE("as"));
  GVariant* unknown_window = g_variant_ref_sink(
      g_variant_new(kStartDataType, 7u, "", "", "", "", "", &no_pins, &none_validated));
  EXPECT_FALSE(UnpackStartData(unknown_window).has_value());
  g_variant_unref(unknown_window);

  // The mark of a process started ahead is no start data, and no start data
  // or other string reads as the mark.
  GVariant* follows = g_variant_ref_sink(PackStartDataFollows());
  EXPECT_TRUE(StartDataFollows(follows));
  EXPECT_FALSE(UnpackStartData(follows).has_value());
  g_variant_unref(follows);
  packed = g_variant_ref_sink(PackStartData(start));
  GVariant* text = g_variant_ref_sink(g_variant_new_string("x"));
  for (GVariant* value : {packed, text, static_cast<GVariant*>(nullptr)}) {
    EXPECT_FALSE(StartDataFollows(value));
  }
  g_variant_unref(text);
  g_variant_unref(packed);
}

}  // namespace
}  // namespace tavrin::web_extension
