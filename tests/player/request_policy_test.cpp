// The request policy without any engine: the window kinds' main-frame rules,
// the refusal reasons and what is reported to the host.
#include "player/request_policy.h"

#include <gtest/gtest.h>

#include <map>

#include "common/mivora_constants.h"

namespace tavrin {
namespace {

using platform::web_extension::StartData;

constexpr char kLesson[] = "https://learn.mivora.example/content/lesson/index.html";
constexpr char kBase[] = "https://learn.mivora.example";

StartData Start(platform::WindowKind window, std::string base = kBase) {
  StartData start;
  start.window = window;
  start.apiBaseUrl = std::move(base);
  start.deviceKey = "a2V5";
  start.deviceName = "Test Device";
  start.contentUrl = kLesson;
  start.contentType = "pdf";
  return start;
}

PreflightCheck Passing() {
  return [](const std::string&, std::uint16_t) { return PinVerdict::kPassed; };
}

bool HasHeader(const RequestVerdict& verdict, const std::string& name) {
  for (const platform::RequestHeader& header : verdict.headers) {
    if (header.name == name) return true;
  }
  return false;
}

TEST(RequestPolicyTest, PlayerRuleRefusesOnlyMainFrameNavigations) {
  RequestPolicy policy(Start(platform::WindowKind::kPlayer), Passing());
  const std::string elsewhere = "https://www.sibling-site.test/page";

  // As a frame's document or a picture it is only subject to the request rules.
  EXPECT_FALSE(policy.Decide({.uri = elsewhere}).refusal);
  EXPECT_EQ(policy.Decide({.uri = elsewhere, .mainDocument = true}).refusal,
            platform::RefusalReason::kNavigation);

  // The content with another query is fine.
  const std::string content = std::string(kLesson) + "?page=2";
  const RequestVerdict verdict = policy.Decide({.uri = content, .mainDocument = true});
  EXPECT_FALSE(verdict.refusal);
  EXPECT_TRUE(HasHeader(verdict, "desktop-app"));
}

TEST(RequestPolicyTest, InitWindowLearnsTheOriginOfMainFrameNavigationsOnly) {
  RequestPolicy policy(Start(platform::WindowKind::kInit, "https://mivora.example"), Passing());
  const std::string school = "https://school.unpinned.example/course?id=4";
  const std::string init_header = constants::kInitHeader1Name.Reveal();

  // A frame on another site teaches nothing and gets no platform headers.
  RequestVerdict verdict = policy.Decide({.uri = school});
  EXPECT_TRUE(verdict.learnedOrigin.empty());
  EXPECT_FALSE(HasHeader(verdict, init_header));
  EXPECT_EQ(policy.ApiBase(), "https://mivora.example");

  // The main frame going there makes it the platform, for this very request.
  verdict = policy.Decide({.uri = school, .mainDocument = true});
  EXPECT_EQ(verdict.learnedOrigin, "https://school.unpinned.example");
  EXPECT_EQ(policy.ApiBase(), "https://school.unpinned.example");
  EXPECT_TRUE(HasHeader(verdict, init_header));
  EXPECT_TRUE(HasHeader(verdict, constants::kWebFlagHeader1.Reveal()));
}

struct PolicyCase {
  const char* name;
  std::string uri;
  bool mainDocument;
  PinVerdict pins;
  std::optional<platform::RefusalReason> refusal;
  std::string failureHost;
  bool checked;  // the pin check ran
};

// What each request becomes and what the host is told.
TEST(RequestPolicyTest, RefusedRequestsAndWhatTheHostIsTold) {
  using enum platform::RefusalReason;
  const std::vector<PolicyCase> cases = {
      {"pins pass", "https://learn.mivora-learn.example:8443/a.svg", false, PinVerdict::kPassed,
       std::nullopt, "", true},
      // Failing closed without a false alarm: nothing shows interception.
      {"unreachable", "https://learn.mivora-learn.example:8443/a.svg", false,
       PinVerdict::kUnreachable, kBlocked, "", true},
      {"unreachable document", "https://learn.mivora.example/content/lesson/index.html", true,
       PinVerdict::kUnreachable, kUnreachable, "", true},
      // A chain outside the pins is interception: the host ends the program.
      {"chain refused", "https://learn.mivora-learn.example:8443/a.svg", false,
       PinVerdict::kChainRefused, kBlocked, "learn.mivora-learn.example", true},
      {"primary domain chain refused", "https://learn.mivora.example:8443/a.svg", false,
       PinVerdict::kChainRefused, kBlocked, "learn.mivora.example", true},
      {"plain HTTP to the platform", "http://learn.mivora.example:8080/a.svg", false,
       PinVerdict::kChainRefused, kHttpsRequired, "", false},
      {"plain HTTP to the platform as the page", "http://learn.mivora.example:8080/", true,
       PinVerdict::kPassed, kHttpsRequired, "", false},
      // Malformed hosts are refused without a report: a page could otherwise
      // end the program with a false interception report.
      {"user-info", "https://user@learn.mivora.example/a.svg", false, PinVerdict::kChainRefused,
       kBlocked, "", false},
      {"IPv6 literal", "https://[::1]:443/a.svg", false, PinVerdict::kChainRefused, kBlocked, "",
       false},
      {"percent sign", "https://learn%2emivora.example/a.svg", false, PinVerdict::kChainRefused,
       kBlocked, "", false},
      // Local files and the toolkit's resources, in a frame or as the page.
      {"local file", "file:///etc/passwd", false, PinVerdict::kPassed, kLocal, "", false},
      {"local file with a platform host", "FILE://learn.mivora.example/etc/hostname", false,
       PinVerdict::kPassed, kLocal, "", false},
      {"local file as the page", "file:///etc/passwd", true, PinVerdict::kPassed, kLocal, "",
       false},
      {"toolkit resource", "resource:///org/gtk/libgtk/theme/Adwaita/gtk.css", false,
       PinVerdict::kPassed, kLocal, "", false},
      {"other scheme", "ftp://learn.mivora.example/x", false, PinVerdict::kPassed, kLocal, "",
       false},
      {"no scheme", "learn.mivora.example/x", false, PinVerdict::kPassed, kLocal, "", false},
      // What pages do load besides the web.
      {"data", "data:image/png;base64,AAAA", false, PinVerdict::kPassed, std::nullopt, "", false},
      {"blob", "blob:https://learn.mivora.example/1b2c", false, PinVerdict::kPassed, std::nullopt,
       "", false},
      {"about", "about:srcdoc", false, PinVerdict::kPassed, std::nullopt, "", false},
      {"PDF viewer", "webkit-pdfjs-viewer://pdfjs/web/viewer.html", false, PinVerdict::kPassed,
       std::nullopt, "", false},
  };
  for (const PolicyCase& c : cases) {
    std::map<std::string, int> checked;
    RequestPolicy policy(Start(platform::WindowKind::kInit),
                         [&](const std::string& host, std::uint16_t) {
                           ++checked[host];
                           return c.pins;
                         });
    const RequestVerdict verdict = policy.Decide({.uri = c.uri, .mainDocument = c.mainDocument});
    EXPECT_EQ(verdict.refusal, c.refusal) << c.name;
    EXPECT_EQ(verdict.pinFailureHost, c.failureHost) << c.name;
    EXPECT_EQ(!checked.empty(), c.checked) << c.name;
  }
}

// What a page gets in place of a refused request.
TEST(RequestPolicyTest, EachRefusalHasItsAnswer) {
  const struct {
    platform::RefusalReason reason;
    int status;
    const char* text;
  } cases[] = {
      {platform::RefusalReason::kHttpsRequired, 403, "HTTPS required"},
      {platform::RefusalReason::kBlocked, 403, "Blocked"},
      {platform::RefusalReason::kUnreachable, 403, "Blocked"},
      {platform::RefusalReason::kLocal, 403, "Blocked"},
      {platform::RefusalReason::kNavigation, 204, "No Content"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::AnswerTo(c.reason).status, c.status) << c.text;
    EXPECT_STREQ(platform::AnswerTo(c.reason).text, c.text);
  }
}

TEST(RequestPolicyTest, RedirectOffMivoraLosesTheIdentificationHeaders) {
  RequestPolicy policy(Start(platform::WindowKind::kPlayer), Passing());
  const std::string mivora = "https://learn.mivora.example/redirect?to=x";

  RequestVerdict verdict = policy.Decide({.uri = mivora});
  EXPECT_TRUE(verdict.removeHeaders.empty());
  EXPECT_TRUE(HasHeader(verdict, constants::kWebKeyHeader1.Reveal()));

  // The redirected request starts with the headers of the first one.
  verdict = policy.Decide({.uri = "https://files.unpinned.example/x"});
  EXPECT_FALSE(verdict.refusal);
  EXPECT_TRUE(verdict.headers.empty());
  EXPECT_EQ(verdict.removeHeaders, IdentificationHeaderNames());

  // So does the program's own navigation of the main frame.
  verdict = policy.Decide({.uri = "https://www.youtube.com/embed/x", .mainDocument = true});
  EXPECT_FALSE(verdict.refusal) << "the video service is an allowed host";
  EXPECT_EQ(verdict.removeHeaders, IdentificationHeaderNames());
}

TEST(RequestPolicyTest, LoadsWhoseRedirectsGoUnseenCarryNoIdentification) {
  RequestPolicy policy(Start(platform::WindowKind::kPlayer), Passing());
  const std::string mivora = "https://learn.mivora.example/redirect?to=x";

  // A synchronous request still goes, to the platform too, but bare.
  RequestVerdict verdict = policy.Decide({.uri = mivora, .synchronous = true});
  EXPECT_FALSE(verdict.refusal);
  EXPECT_EQ(verdict.removeHeaders, IdentificationHeaderNames());
  for (const std::string& name : IdentificationHeaderNames()) {
    EXPECT_FALSE(HasHeader(verdict, name)) << name;
  }
  // Plain HTTP to the platform stays refused.
  verdict = policy.Decide({.uri = "http://learn.mivora.example/x", .synchronous = true});
  EXPECT_EQ(verdict.refusal, platform::RefusalReason::kHttpsRequired);

  // No style sheet transform is loaded, from anywhere, unless it is the page.
  for (const std::string& uri : {mivora, std::string("https://files.unpinned.example/t.xsl")}) {
    verdict = policy.Decide({.uri = uri, .transformStylesheet = true});
    EXPECT_EQ(verdict.refusal, platform::RefusalReason::kBlocked) << uri;
  }
  verdict = policy.Decide(
      {.uri = std::string(kLesson), .mainDocument = true, .transformStylesheet = true});
  EXPECT_FALSE(verdict.refusal);
}

TEST(RequestPolicyTest, StylesheetTransformsAreToldByTheirAccept) {
  EXPECT_TRUE(AcceptsStylesheetTransform(
      "text/xml, application/xml, application/xhtml+xml, text/xsl, application/rss+xml"));
  EXPECT_TRUE(AcceptsStylesheetTransform("Application/XSLT+XML"));
  EXPECT_FALSE(AcceptsStylesheetTransform("text/html,application/xhtml+xml,*/*;q=0.8"));
  EXPECT_FALSE(AcceptsStylesheetTransform("*/*"));
}

}  // namespace
}  // namespace tavrin
