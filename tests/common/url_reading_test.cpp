/*
 * Pins down how URLs are read. A strict host and port reader rejects anything unusual, and a
 * lenient reader names the host a page actually visits. Domain matching works only at label
 * boundaries, and same-site comparison uses the last two labels. The secure origin is built only
 * from https URLs, and a base URL is built from a configured server.
 */
#include "common/url_reading.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// StrictHostOf lower-cases the host and ends it at the first '/', '?', '#' or backslash. It
// returns empty for any scheme other than http or https, and for user-info, percent escapes or
// brackets. It also rejects empty or underscore labels, leading or trailing dots, non-ASCII bytes,
// and ports that are not all digits or fall outside 1 to 65535.
TEST(UrlReading, StrictHostOf) {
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
  for (const auto& c : cases) EXPECT_EQ(StrictHostOf(c.url), c.host) << c.url;
}

// Without a port, the scheme's default is used (443 for https, 80 for http); any rejection gives
// an empty host with port 0.
TEST(UrlReading, StrictPortDefaultsByScheme) {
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
    const HostAndPort result = StrictHostAndPortOf(c.url);
    EXPECT_EQ(result.host, c.host) << c.url;
    EXPECT_EQ(result.port, c.port) << c.url;
  }
}

// LenientHostOf accepts http and https in any case, optionally behind a single blob: prefix, and
// it allows underscores. It drops the port and any user-info before '@', and cuts the host at '?',
// '#' or a backslash.
TEST(UrlReading, LenientHostOfFindsTheVisitedHost) {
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
  for (const auto& c : cases) EXPECT_EQ(LenientHostOf(c.url), c.host) << c.url;
}

// True for the domain itself or for a host ending in '.' plus the domain, so a host that merely
// ends with the same characters fails; an empty host never matches.
TEST(UrlReading, HostMatchesAtLabelBoundaryOnly) {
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

// LastTwoLabels keeps the final two dot-separated labels, or the whole host when it has fewer.
// IsSameSite holds when those labels agree, gives the same answer in both argument orders, and is
// false when either host is empty.
TEST(UrlReading, SameSiteByDomainOrLastTwoLabels) {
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

// SecureOriginOf gives the scheme and the lower-cased host, keeping the port only when it is not
// 443; a non-https URL, user-info or empty input yields an empty string.
TEST(UrlReading, SecureOriginOnlyOfHttpsUrls) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://Learn.Mivora.example/content/a.html?x#y", "https://learn.mivora.example"},
      {"https://learn.mivora.example:8443/a", "https://learn.mivora.example:8443"},
      {"https://learn.mivora.example:443", "https://learn.mivora.example"},
      {"http://learn.mivora.example/a", ""},
      {"https://user@learn.mivora.example/", ""},
      {"about:blank", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SecureOriginOf(c.url), c.origin) << c.url;
}

TEST(UrlReading, BaseUrl) {
  const struct {
    const char* server;
    const char* base;
  } cases[] = {
      {"platform.example/", "https://platform.example"},
      {"https://platform.example", "https://platform.example"},
      {"https://platform.example\\//", "https://platform.example"},
      {"http://10.0.0.5:8080/", "http://10.0.0.5:8080"},
      {"localhost:8443", "https://localhost:8443"},
      {"host/path?next=a://b", "host/path?next=a://b"},  // "://" anywhere counts as a scheme
      {"/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildBaseUrl(c.server), c.base) << c.server;
}

}  // namespace
}  // namespace tavrin
