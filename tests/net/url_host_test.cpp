#include "net/url_host.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrin {
namespace {

// The platform domains as the constants hold them.
constexpr char kPrimary[] = "mivora.example";
constexpr char kSecond[] = "mivora-learn.example";
constexpr char kBase[] = "https://school.tenant.example";

TEST(UrlHost, ExtractHostIsStrict) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://Learn.Mivora.Example/path?q#f", "learn.mivora.example"},
      {"http://localhost:8080/", "localhost"},
      {"https://a.example:443", "a.example"},
      {"https://a.example:65535/", "a.example"},
      {"https://a.example?x=1", "a.example"},
      {"https://a.example#frag", "a.example"},
      {"https://a.example\\path", "a.example"},
      {"https://x-1.a.example/", "x-1.a.example"},
      // Rejected: scheme, authority and host shape.
      {"ftp://a.example/", ""},
      {"//a.example/", ""},
      {"https:///path", ""},
      {"https://user@a.example/", ""},
      {"https://a.example@evil.example/", ""},
      {"https://a%2eexample/", ""},
      {"https://[::1]/", ""},
      {"https://.a.example/", ""},
      {"https://a.example./", ""},
      {"https://a..example/", ""},
      {"https://a_b.example/", ""},
      {"https://\xC3\xA9.example/", ""},
      // Ports.
      {"https://a.example:0/", ""},
      {"https://a.example:65536/", ""},
      {"https://a.example:99999999999999999999/", ""},
      {"https://a.example:/", ""},
      {"https://a.example:8a/", ""},
      {"https://:443/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractHost(c.url), c.host) << c.url;
}

TEST(UrlHost, ExtractHostAndPortDefaultsByScheme) {
  const struct {
    const char* url;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"https://a.example/", "a.example", 443},
      {"http://a.example/", "a.example", 80},
      {"https://a.example:8443/", "a.example", 8443},
      {"https://user@a.example/", "", 0},
      {"https://a.example:0/", "", 0},
  };
  for (const auto& c : cases) {
    const HostAndPort result = ExtractHostAndPort(c.url);
    EXPECT_EQ(result.host, c.host) << c.url;
    EXPECT_EQ(result.port, c.port) << c.url;
  }
}

TEST(UrlHost, HostOfIsLenientButFindsTheVisitedHost) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://Cdn.Example:8443/a", "cdn.example"},
      {"blob:https://cdn.example/uuid", "cdn.example"},
      {"HTTP://Cdn.Example/a", "cdn.example"},
      {"blob:http://cdn.example/uuid", "cdn.example"},
      // Only the web's schemes name a host: a local file never passes for
      // the platform or the content's site.
      {"file://mivora.example/etc/hostname", ""},
      {"blob:file://mivora.example/uuid", ""},
      {"wss://live.example/socket", ""},
      {"resource://mivora.example/x", ""},
      {"blob:blob:https://cdn.example/uuid", ""},
      {"https://a_b.example/", "a_b.example"},
      {"about:blank", ""},
      {"https", ""},
      {"cdn.example/path", ""},
      // Query, fragment and user-info never pass for the host.
      {"https://evil.example?.mivora.example/", "evil.example"},
      {"https://evil.example#.mivora.example", "evil.example"},
      {"https://evil.example\\.mivora.example", "evil.example"},
      {"https://learn.mivora.example@evil.example/", "evil.example"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostOf(c.url), c.host) << c.url;
}

TEST(UrlHost, HostMatchesAtLabelBoundaryOnly) {
  const struct {
    const char* host;
    const char* domain;
    bool matches;
  } cases[] = {
      {"zoom.us", "zoom.us", true},
      {"us02web.zoom.us", "zoom.us", true},
      {"a.b.zoom.us", "zoom.us", true},
      {"myzoom.us", "zoom.us", false},
      {"zoom.us.evil.example", "zoom.us", false},
      {"oom.us", "zoom.us", false},
      {"", "zoom.us", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HostMatches(c.host, c.domain), c.matches) << c.host;
}

TEST(UrlHost, SameSiteByDomainOrLastTwoLabels) {
  EXPECT_EQ(LastTwoLabels("a.b.c.example"), "c.example");
  EXPECT_EQ(LastTwoLabels("c.example"), "c.example");
  EXPECT_EQ(LastTwoLabels("localhost"), "localhost");
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"learn.mivora.example", "learn.mivora.example", true},
      {"mivora.example", "cdn.mivora.example", true},
      {"learn.mivora.example", "video.mivora.example", true},
      {"learn.mivora.example", "mivora.example.evil.example", false},
      {"mivora.example", "notmivora.example", false},
      {"", "", false},
      {"mivora.example", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSameSite(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(IsSameSite(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(UrlHost, PlatformUrls) {
  const struct {
    const char* url;
    const char* base;
    bool platform;
  } cases[] = {
      {"https://mivora.example/", "", true},
      {"https://learn.mivora.example/x", "", true},
      {"https://MIVORA-LEARN.example/", "", true},
      {"https://cdn.mivora-cdn.example/", "", true},
      {"https://notmivora.example/", "", false},
      {"http://localhost:5000/", "", true},
      {"https://127.0.0.1/", "", true},
      // The API base URL counts with its subdomains, with or without a scheme.
      {"https://school.tenant.example/a", kBase, true},
      {"https://files.school.tenant.example/", kBase, true},
      {"https://school.tenant.example/", "school.tenant.example", true},
      {"https://school.tenant.example/", "school.tenant.example/api/", true},
      {"https://tenant.example/", kBase, false},
      {"https://other.example/", kBase, false},
      {"https://school.tenant.example/", "ftp://school.tenant.example", false},
      // A meeting service is never the platform, even under the platform's domain.
      {"https://zoom.us/j/1", "https://zoom.us", false},
      {"https://zoom.us.school.tenant.example/", kBase, true},
      // Unparseable URLs never count.
      {"https://user@learn.mivora.example/", "", false},
      {"https://learn%2emivora.example/", "", false},
      {"https://[::1]/", "", false},
      {"https://learn.mivora.example:0/", "", false},
      {"learn.mivora.example", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlatformUrl(c.url, c.base), c.platform) << c.url;
}

TEST(UrlHost, InsecurePlatformUrlsArePlainHttpToThePlatform) {
  const struct {
    const char* url;
    bool insecure;
  } cases[] = {
      {"http://learn.mivora.example/x", true},
      {"HTTP://MIVORA.EXAMPLE/", true},
      {"http://school.tenant.example:8080/", true},
      {"https://learn.mivora.example/", false},
      {"http://localhost/", false},
      {"http://127.0.0.1:8080/", false},
      {"http://other.example/", false},
      {"http://user@learn.mivora.example/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInsecurePlatformUrl(c.url, kBase), c.insecure) << c.url;
}

TEST(UrlHost, MediaPermission) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://us02web.zoom.us/wc/1", true},
      {"https://meet.google.com/abc", true},
      {"https://teams.microsoft.com/l/1", true},
      {"https://teams.live.com/", true},
      {"http://us02web.zoom.us/wc/1", false},
      {"https://files.zoomusercontent.com/", false},
      {"https://google.com/", false},
      {"https://learn.mivora.example/live", true},
      {"http://learn.mivora.example/live", false},
      {"http://localhost:3000/", true},
      {"https://user@zoom.us/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMediaPermissionAllowed(c.url, kBase), c.allowed) << c.url;
}

TEST(UrlHost, AllowedResourceHosts) {
  const auto& hosts = AllowedResourceHosts();
  ASSERT_EQ(hosts.size(), 39u);
  EXPECT_EQ(hosts[0], kPrimary);
  EXPECT_EQ(hosts[1], kSecond);
  EXPECT_EQ(hosts[3], "videodelivery.net");
  EXPECT_EQ(hosts.back(), "cdnjs.cloudflare.com");
  EXPECT_EQ(std::set<std::string>(hosts.begin(), hosts.end()).size(), 39u);
  for (const auto& host : hosts) {
    EXPECT_EQ(ExtractHost("https://" + host + "/"), host) << "not a lower-case host: " << host;
  }

  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"iframe.videodelivery.net", true},
      {"vz-1.b-cdn.net", true},
      {"rr3---sn-a.googlevideo.com", true},
      {"my-bucket.s3.eu-west-1.amazonaws.com", true},
      {"account.blob.core.windows.net", true},
      {"core.windows.net", false},
      {"evilyoutube.com", false},
      {"youtube.com.evil.example", false},
      {"learn.mivora.example", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAllowedResourceHost(c.host), c.allowed) << c.host;
}

TEST(UrlHost, MeetingServiceHosts) {
  const struct {
    const char* host;
    bool meeting;
  } cases[] = {
      {"zoom.us", true},
      {"us06web.zoom.us", true},
      {"files.zoomusercontent.com", true},
      {"zoomgov.com", true},
      {"meet.google.com", true},
      {"google.com", false},
      {"teams.microsoft.com", true},
      {"microsoft.com", false},
      {"notzoom.us", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMeetingServiceHost(c.host), c.meeting) << c.host;
}

}  // namespace
}  // namespace tavrin
