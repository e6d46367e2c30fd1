/*
 * Tests the player's navigation and request policy as tables of cases. The cases cover four
 * things: where a player window may navigate given its content URL, content type and learned
 * platform base; which platform origin an init window learns; how DecideResourceRequest refuses,
 * pin-checks and adds or strips identification headers; and how PlanNavigate treats loads the
 * program starts itself. FakePreflight stands in for the pin check, so a test can set one host's
 * verdict and then see which host and port were asked about. Identification and MivoraHeaders
 * build the expected header lists in the exact order the assertions compare them.
 */
#include "player/navigation_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/mivora_constants.h"
#include "net/host_rules.h"

namespace tavrin {
namespace {

namespace c = constants;

// The learned platform origin, passed as the base in most cases; its hosts and its site count as
// the platform.
constexpr char kBase[] = "https://school.tenant.example";

// The rows show what passes: about:blank, the content's own host, its site (host.example), the
// platform's site (tenant.example) and a listed resource host such as i.ytimg.com. about:blank
// loses its pass once it carries a fragment. The evil.example rows fail because the host is parsed
// from the authority; text in a query, fragment or user-info before an @ does not count. Any
// scheme other than http(s), or a blob: URL of one, is refused whatever host it names.
TEST(NavigationPolicy, PlayerNavigation) {
  const std::string content = "https://cdn.host.example/course/lesson1?token=a";
  const struct {
    const char* uri;
    const char* type;
    bool allowed;
  } cases[] = {
      {"about:blank", "pdf", true},
      {"about:blank#top", "pdf", false},
      {"https://cdn.host.example/course/lesson1?token=b#page=2", "pdf", true},
      {"https://cdn.host.example/course/lesson2", "pdf", true},  // same host
      {"https://media.host.example/x", "pdf", true},             // same site
      {"https://school.tenant.example/dashboard", "pdf", true},  // the platform
      {"https://www.tenant.example/", "pdf", true},
      {"https://i.ytimg.com/vi/1/0.jpg", "pdf", true},  // allowed resource host
      {"https://evil.example/", "pdf", false},
      {"https://evil.example/", "url_direct", false},
      // Query, fragment or user-info dressed up as a known host.
      {"https://evil.example?.tenant.example", "pdf", false},
      {"https://evil.example#.host.example", "pdf", false},
      {"https://school.tenant.example@evil.example/", "pdf", false},
      // Only the web's schemes (and blob: URLs of them) name a host.
      {"file://school.tenant.example/etc/hostname", "pdf", false},
      {"FILE://cdn.host.example/etc/hostname", "pdf", false},
      {"ftp://school.tenant.example/x", "pdf", false},
      {"blob:file://school.tenant.example/1", "pdf", false},
      {"blob:https://school.tenant.example/6f1c", "pdf", true},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(PlayerNavigationAllowed(t.uri, content, t.type, kBase), t.allowed) << t.uri;
  }
}

// With a file: content URL the path is the only rule. The URI must equal the content path or
// continue it after / or #. The a.pdfx row shows that a plain text prefix is not enough.
TEST(NavigationPolicy, PlayerNavigationBelowTheContentPath) {
  // Host-less URLs only pass through the path rule.
  const std::string content = "file:///C:/course/a.pdf";
  EXPECT_TRUE(PlayerNavigationAllowed("file:///C:/course/a.pdf/page", content, "pdf", kBase));
  EXPECT_TRUE(PlayerNavigationAllowed("file:///C:/course/a.pdf#2", content, "pdf", kBase));
  EXPECT_FALSE(PlayerNavigationAllowed("file:///C:/course/b.pdf", content, "pdf", kBase));
  EXPECT_FALSE(PlayerNavigationAllowed("file:///C:/course/a.pdfx", content, "pdf", kBase));
}

// A meeting service reaches only its own family: zoom.us passes, zoom.com does not. The video
// family passes youtu.be, but not a URL that merely mentions youtube.com. The CDN families apply
// only to url_direct and video. The jwplayer row accepts ssl-jwpcdn.com.example, so that family is
// matched as text rather than by domain.
TEST(NavigationPolicy, PlayerNavigationWithinAService) {
  const struct {
    const char* content;
    const char* uri;
    const char* type;
    bool allowed;
  } cases[] = {
      // Meeting service to meeting service, video service to video service.
      {"https://us02web.zoom.us/j/1", "https://zoom.us/signin", "zoom", true},
      {"https://us02web.zoom.us/j/1", "https://zoom.com/signin", "zoom", false},
      {"https://www.youtube.com/embed/x", "https://youtu.be/y", "url_direct", true},
      {"https://www.youtube.com/embed/x", "https://evil.example/?v=youtube.com", "url_direct",
       false},
      // Video CDN families: only for direct pages and videos, matched as text.
      {"https://iframe.videodelivery.net/a", "https://zone-bunnycdn.com/b", "url_direct", true},
      {"https://iframe.videodelivery.net/a", "https://zone-bunnycdn.com/b", "video", true},
      {"https://iframe.videodelivery.net/a", "https://zone-bunnycdn.com/b", "pdf", false},
      {"https://cdn.jwplayer.com/a", "https://ssl-jwpcdn.com.example/b", "video", true},
      {"https://cdn.jwplayer.com/a", "https://zone-bunnycdn.com/b", "video", false},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(PlayerNavigationAllowed(t.uri, t.content, t.type, kBase), t.allowed)
        << t.content << " -> " << t.uri << " (" << t.type << ")";
  }
}

TEST(NavigationPolicy, InitWindowLearnsTheMivoraOrigin) {
  const std::string primary = c::kMivoraDomain0.Reveal();
  const struct {
    std::string uri, base;
    std::optional<std::string> origin;
  } cases[] = {
      {"https://school.tenant.example/login?next=/", "", "https://school.tenant.example"},
      {"https://School.Tenant.example:8443/a", "https://" + primary,
       "https://School.Tenant.example:8443"},
      {"https://school.tenant.example\\a", primary, "https://school.tenant.example"},
      {"https://learn." + primary + "/start", "", "https://learn." + primary},
      {"http://localhost:3000/app", "", "http://localhost:3000"},
      // Nothing learned from the primary domain, a meeting service or plain HTTP.
      {"https://" + primary + "/", "", std::nullopt},
      {"https://us02web.zoom.us/j/1", "", std::nullopt},
      {"http://school.tenant.example/", "", std::nullopt},
      {"https://user@school.tenant.example/", "", std::nullopt},
      {"about:blank", "", std::nullopt},
      // A learned origin stays.
      {"https://other.example/", kBase, std::nullopt},
      // A listener on the learner's machine never replaces a known platform.
      {"http://127.0.0.1:9999/", "https://" + primary, std::nullopt},
      {"https://localhost/", primary, std::nullopt},
  };
  for (const auto& t : cases) EXPECT_EQ(LearnMivoraOrigin(t.uri, t.base), t.origin) << t.uri;
}

// Records the pin checks it is asked for; the hosts in `verdicts` get theirs,
// every other host passes.
struct FakePreflight {
  // Verdicts by exact host; a host not in the map passes.
  std::map<std::string, PinVerdict> verdicts;
  // Every host and port asked about, in call order, so a test can tell whether the pin check ran
  // and with what.
  std::vector<std::pair<std::string, std::uint16_t>> calls;

  // The returned check captures this, so the FakePreflight must outlive every call made through
  // it; each test keeps it in the same scope as its DecideResourceRequest call.
  PreflightCheck Check() {
    return [this](const std::string& host, std::uint16_t port) {
      calls.emplace_back(host, port);
      const auto found = verdicts.find(host);
      return found != verdicts.end() ? found->second : PinVerdict::kPassed;
    };
  }
};

// Each value goes under two header names. Key headers are added only for a non-empty key, name
// headers only for a non-empty name, and both flag headers are always set to "1". The order
// matters because the tests compare whole vectors.
std::vector<platform::RequestHeader> Identification(const std::string& key,
                                                    const std::string& name) {
  std::vector<platform::RequestHeader> headers;
  if (!key.empty()) {
    headers.push_back({c::kWebKeyHeader1.Reveal(), key});
    headers.push_back({c::kWebKeyHeader2.Reveal(), key});
  }
  if (!name.empty()) {
    headers.push_back({c::kWebNameHeader1.Reveal(), name});
    headers.push_back({c::kWebNameHeader2.Reveal(), name});
  }
  headers.push_back({c::kWebFlagHeader1.Reveal(), "1"});
  headers.push_back({c::kWebFlagHeader2.Reveal(), "1"});
  return headers;
}

// The headers a player window's platform request is expected to carry: desktop-app first, then the
// identification headers.
std::vector<platform::RequestHeader> MivoraHeaders(const std::string& key,
                                                   const std::string& name) {
  std::vector<platform::RequestHeader> headers = {{"desktop-app", "true"}};
  for (auto& h : Identification(key, name)) headers.push_back(std::move(h));
  return headers;
}

// Builds a ResourceRequest in its field order. The defaults are a player window with no key and no
// name, so the request carries no identification values.
ResourceRequest Request(std::string_view uri, std::string_view base,
                        platform::WindowKind window = platform::WindowKind::kPlayer,
                        std::string_view key = {}, std::string_view name = {}) {
  return {uri, base, window, key, name};
}

// Each row fixes the verdict for cdn.pinned.example and the expected outcome. Plain HTTP to the
// platform is refused as kHttpsRequired. An unreachable host is refused without a report, since
// nothing shows interception. A chain outside the pins is refused and reports the host. Every
// refusal answers 403 with the reason's text.
TEST(NavigationPolicy, BlocksPlainHttpToMivoraAndHostsThatFailTheirPinCheck) {
  const struct {
    const char* name;
    const char* uri;
    PinVerdict verdict;
    bool blocked;
    platform::RefusalReason reason;  // when blocked
    const char* answer;              // the reason text of the 403 answer
    bool report;
  } cases[] = {
      {"plain HTTP to the platform", "http://files.school.tenant.example/a.css",
       PinVerdict::kPassed, true, platform::RefusalReason::kHttpsRequired, "HTTPS required", false},
      {"pins pass",
       "https://cdn.pinned.example:8443/t.js",
       PinVerdict::kPassed,
       false,
       {},
       "",
       false},
      // No server, a closed port, a certificate nobody trusts: refused, and
      // nothing is reported, since nothing shows interception.
      {"unreachable", "https://cdn.pinned.example:8443/t.js", PinVerdict::kUnreachable, true,
       platform::RefusalReason::kUnreachable, "Blocked", false},
      {"chain outside the pins", "https://cdn.pinned.example:8443/t.js", PinVerdict::kChainRefused,
       true, platform::RefusalReason::kBlocked, "Blocked", true},
  };
  // A fresh FakePreflight for each row, so calls holds only this request's check.
  for (const auto& t : cases) {
    FakePreflight pins;
    pins.verdicts["cdn.pinned.example"] = t.verdict;
    const ResourceDecision d = DecideResourceRequest(Request(t.uri, kBase), pins.Check());
    EXPECT_EQ(d.kind == ResourceDecision::Kind::kBlock, t.blocked) << t.name;
    if (t.blocked) {
      EXPECT_EQ(d.reason, t.reason) << t.name;
      EXPECT_EQ(platform::AnswerTo(d.reason).status, 403) << t.name;
      EXPECT_STREQ(platform::AnswerTo(d.reason).text, t.answer) << t.name;
    }
    EXPECT_EQ(d.reportPinFailure, t.report) << t.name;
    EXPECT_EQ(d.pinFailureHost, t.report ? "cdn.pinned.example" : "") << t.name;
    // HTTPS rows are pin-checked exactly once, with the explicit port 8443; the plain HTTP row
    // must be refused before any check.
    if (std::string(t.uri).starts_with("https:")) {
      ASSERT_EQ(pins.calls.size(), 1u) << t.name;
      EXPECT_EQ(pins.calls[0],
                std::make_pair(std::string("cdn.pinned.example"), std::uint16_t{8443}));
    } else {
      EXPECT_TRUE(pins.calls.empty()) << t.name;
    }
  }
}

// User-info, a percent-encoded host, port 0, an IPv6 literal and a port above 65535 are all
// refused as kBlocked. None of them is reported or reaches the pin check. A null check skips the
// pre-flight for well-formed HTTPS, but host parsing still refuses the malformed URI.
TEST(NavigationPolicy, MalformedHttpsHostIsBlockedWithoutEndingTheProgram) {
  for (const char* uri : {"https://user@school.tenant.example/", "https://a%2eexample/",
                          "https://a.example:0/", "https://[::1]/", "HTTPS://a.example:99999/"}) {
    FakePreflight pins;
    const ResourceDecision d = DecideResourceRequest(Request(uri, kBase), pins.Check());
    EXPECT_EQ(d.kind, ResourceDecision::Kind::kBlock) << uri;
    EXPECT_EQ(d.reason, platform::RefusalReason::kBlocked) << uri;
    EXPECT_FALSE(d.reportPinFailure) << uri;
    EXPECT_TRUE(pins.calls.empty()) << uri;
  }
  // Without a pin check before the request (the handshake checks the pins),
  // a well-formed HTTPS request goes, a malformed one still does not.
  EXPECT_EQ(DecideResourceRequest(Request("https://a.example/", kBase), nullptr).kind,
            ResourceDecision::Kind::kAllow);
  EXPECT_EQ(DecideResourceRequest(Request("https://user@a.example/", kBase), nullptr).kind,
            ResourceDecision::Kind::kBlock);
}

// Every row is allowed, and only the added headers differ. Platform requests get MivoraHeaders,
// with key or name headers dropped when those are empty. Loopback HTTP is identified only when the
// base is that same loopback origin. Other hosts get nothing. From a player window, YouTube hosts
// get a Referer holding the base's origin, with the trailing slash dropped; none is sent when the
// base is just "/" or the window is the init window.
TEST(NavigationPolicy, RequestHeaders) {
  // Sample values; they must appear unchanged in the expected headers.
  const std::string key = "Q1BVLTEyMw==";
  const std::string name = "DESKTOP-1 Maker";
  const auto init_headers = [] {
    return std::vector<platform::RequestHeader>{
        {c::kInitHeader1Name.Reveal(), c::kInitHeader1Value.Reveal()},
        {c::kInitHeader2Name.Reveal(), c::kInitHeader2Value.Reveal()}};
  };
  // For init windows, the two init headers follow the player's platform headers.
  auto mivora_init = MivoraHeaders(key, name);
  for (auto& h : init_headers()) mivora_init.push_back(h);

  const struct {
    const char* uri;
    const char* base;
    platform::WindowKind window;
    std::string key, name;
    std::vector<platform::RequestHeader> headers;
  } cases[] = {
      {"https://school.tenant.example/api/x", kBase, platform::WindowKind::kPlayer, key, name,
       MivoraHeaders(key, name)},
      {"https://learn.mivora.example/a.js", "", platform::WindowKind::kPlayer, "", name,
       MivoraHeaders("", name)},
      {"https://learn.mivora.example/a.js", "", platform::WindowKind::kPlayer, "", "",
       MivoraHeaders("", "")},
      // Plain HTTP to the loopback host is neither refused nor pin-checked; it
      // is identified only to a platform on the same machine.
      {"http://localhost:8080/x", "http://localhost:8080", platform::WindowKind::kPlayer, key, "",
       MivoraHeaders(key, "")},
      {"http://127.0.0.1:9999/x", kBase, platform::WindowKind::kPlayer, key, name, {}},
      {"https://cdn.other.example/x", kBase, platform::WindowKind::kPlayer, key, name, {}},
      {"http://cdn.other.example/x", kBase, platform::WindowKind::kPlayer, key, name, {}},
      // The video service is told which site embeds it.
      {"https://www.youtube.com/embed/x",
       "https://school.tenant.example/",
       platform::WindowKind::kPlayer,
       key,
       name,
       {{"Referer", "https://school.tenant.example"}}},
      {"https://i.ytimg.com/vi/x.jpg?from=youtube.com",
       kBase,
       platform::WindowKind::kPlayer,
       key,
       name,
       {{"Referer", kBase}}},
      {"https://www.youtube.com/embed/x", "/", platform::WindowKind::kPlayer, key, name, {}},
      {"https://www.youtube.com/embed/x", kBase, platform::WindowKind::kInit, key, name, {}},
      // The init window marks its platform requests.
      {"https://school.tenant.example/", kBase, platform::WindowKind::kInit, key, name,
       mivora_init},
      {"https://cdn.other.example/x", kBase, platform::WindowKind::kInit, key, name, {}},
  };
  // A fresh fake per row; the requests are built inline so key, name and window vary with the row.
  for (const auto& t : cases) {
    FakePreflight pins;
    const ResourceDecision d =
        DecideResourceRequest({t.uri, t.base, t.window, t.key, t.name}, pins.Check());
    EXPECT_EQ(d.kind, ResourceDecision::Kind::kAllow) << t.uri;
    EXPECT_EQ(d.headers, t.headers) << t.uri;
    // A request off the platform loses every identification header it may
    // carry from the request it was redirected from.
    EXPECT_EQ(d.removeIdentification, !IsMivoraUrl(t.uri, t.base)) << t.uri;
  }
  // The list used to strip identification must name every header the policy can add, including the
  // navigate and init headers. Otherwise a redirect off the platform would carry one along.
  const std::vector<std::string>& names = IdentificationHeaderNames();
  for (const std::string& name :
       {std::string("desktop-app"), c::kWebKeyHeader1.Reveal(), c::kWebKeyHeader2.Reveal(),
        c::kWebNameHeader1.Reveal(), c::kWebNameHeader2.Reveal(), c::kWebFlagHeader1.Reveal(),
        c::kWebFlagHeader2.Reveal(), c::kNavigateHeaderName.Reveal(), c::kInitHeader1Name.Reveal(),
        c::kInitHeader2Name.Reveal()}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

// An HTTPS platform URL gets kWithHeaders: the navigate header first, then identification, with no
// name headers for the empty name and no desktop-app header. Plain HTTP to the platform is
// dropped. Other hosts load plainly with no headers, and so does a platform host hidden behind
// user-info, since it does not parse as the platform.
TEST(NavigationPolicy, ProgramStartedNavigation) {
  const std::string key = "a2V5";
  NavigatePlan plan = PlanNavigate("https://school.tenant.example/start", kBase, key, "");
  EXPECT_EQ(plan.kind, NavigatePlan::Kind::kWithHeaders);
  std::vector<platform::RequestHeader> expected = {
      {c::kNavigateHeaderName.Reveal(), c::kNavigateHeaderValue.Reveal()}};
  for (auto& h : Identification(key, "")) expected.push_back(h);
  EXPECT_EQ(plan.headers, expected);

  EXPECT_EQ(PlanNavigate("http://school.tenant.example/start", kBase, key, "").kind,
            NavigatePlan::Kind::kDrop);
  plan = PlanNavigate("https://www.youtube.com/embed/x", kBase, key, "");
  EXPECT_EQ(plan.kind, NavigatePlan::Kind::kPlain);
  EXPECT_TRUE(plan.headers.empty());
  EXPECT_EQ(PlanNavigate("https://user@school.tenant.example/", kBase, key, "").kind,
            NavigatePlan::Kind::kPlain);
}

}  // namespace
}  // namespace tavrin
