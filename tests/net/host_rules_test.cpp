#include "net/host_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrin {
namespace {

// The platform domains as the constants hold them.
constexpr char kPrimary[] = "mivora.example";
constexpr char kSecond[] = "mivora-learn.example";
constexpr char kBase[] = "https://school.tenant.example";

TEST(HostRules, MivoraUrls) {
  const struct {
    const char* url;
    const char* base;
    bool mivora;
  } cases[] = {
      {"https://mivora.example/", "", true},
      {"https://learn.mivora.example/x", "", true},
      {"https://MIVORA-LEARN.example/", "", true},
      {"https://cdn.mivora-cdn.example/", "", true},
      {"https://notmivora.example/", "", false},
      // The learner's own machine is the platform only when the base is there.
      {"http://localhost:5000/", "http://127.0.0.1:8080", true},
      {"https://127.0.0.1/", "localhost:8443", true},
      {"http://localhost:5000/", "", false},
      {"https://127.0.0.1/", "", false},
      {"http://127.0.0.1:9999/", kBase, false},
      {"http://localhost/", "https://mivora.example", false},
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
  for (const auto& c : cases) EXPECT_EQ(IsMivoraUrl(c.url, c.base), c.mivora) << c.url;
}

TEST(HostRules, InsecureMivoraUrlsArePlainHttpToMivora) {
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
  for (const auto& c : cases) EXPECT_EQ(IsInsecureMivoraUrl(c.url, kBase), c.insecure) << c.url;
}

TEST(HostRules, MediaPermission) {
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
      {"http://localhost:3000/", false},
      {"https://user@zoom.us/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMediaPermissionAllowed(c.url, kBase), c.allowed) << c.url;
  // A platform on the learner's machine may use them from there.
  EXPECT_TRUE(IsMediaPermissionAllowed("http://localhost:3000/", "http://127.0.0.1:3000"));
}

TEST(HostRules, AllowedResourceHosts) {
  const auto& hosts = AllowedResourceHosts();
  ASSERT_EQ(hosts.size(), 39u);
  EXPECT_EQ(hosts[0], kPrimary);
  EXPECT_EQ(hosts[1], kSecond);
  EXPECT_EQ(hosts[3], "videodelivery.net");
  EXPECT_EQ(hosts.back(), "cdnjs.cloudflare.com");
  EXPECT_EQ(std::set<std::string>(hosts.begin(), hosts.end()).size(), 39u);
  for (const auto& host : hosts) {
    EXPECT_EQ(StrictHostOf("https://" + host + "/"), host) << "not a lower-case host: " << host;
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

TEST(HostRules, MeetingServiceHosts) {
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
