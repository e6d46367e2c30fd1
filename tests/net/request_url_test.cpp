// How the request layer reads a URL: once, by the transport's own reader,
// and only when the strict host reader of the request rules finds the same
// host and port in the text.
#include "platform/request_url.h"

#include <gtest/gtest.h>

#include "net/api_client.h"

namespace tavrin {
namespace {

TEST(RequestUrl, ReadsTheHostThatIsConnectedTo) {
  const struct {
    std::string url, host;
    std::uint16_t port;
    std::string target;
  } cases[] = {
      {"https://Learn.Mivora.Example/api?x=1#part", "learn.mivora.example", 443, "/api?x=1"},
      {"HTTP://localhost:8080", "localhost", 8080, "/"},
      {"https://a.example:0443/p", "a.example", 443, "/p"},
      // What follows '#' or '?' is not the authority, for both readers.
      {"https://a.example#@evil.example/", "a.example", 443, "/"},
      {"https://a.example?@evil.example/", "a.example", 443, "/?@evil.example/"},
  };
  for (const auto& c : cases) {
    const auto url = ReadRequestUrl(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(url->host(), c.host) << c.url;
    EXPECT_EQ(url->port(), c.port) << c.url;
    EXPECT_EQ(url->target(), c.target) << c.url;
    EXPECT_EQ(url->Root().target(), "/") << c.url;
    EXPECT_EQ(url->Root().host(), c.host) << c.url;
  }
}

TEST(RequestUrl, RefusesWhatTheReadersSeeDifferently) {
  const std::string cases[] = {
      // Another host for the transport than for the rules.
      "https://learn%2emivora.example/",
      "https://learn.mivora.example./",
      "https://learn.mivora.example\\@evil.example/",
      "https://evil.example\\.mivora.example/",
      "https://2130706433/",
      "http://127.1/",
      "http://0x7f.0.0.1/",
      "https:/learn.mivora.example/",
      "https:///learn.mivora.example/",
      [] {
        const char text[] = "https://learn.mivora.example\0.evil.example/";
        return std::string(text, sizeof text - 1);
      }(),
      "https://learn.mivora.example\t.evil.example/",
      // Shapes the strict reader refuses.
      "https://user@learn.mivora.example/",
      "https://user:secret@learn.mivora.example/",
      "https://[::1]/",
      "https://a_b.example/",
      "https://\xC3\xA9.example/",
      "https://a.example:0/",
      "https://a.example:65536/",
      // Not an http(s) URL, or too long.
      "ftp://learn.mivora.example/",
      "learn.mivora.example/",
      "https://a.example/a b",
      "https://" + std::string(250, 'a') + ".example/",
      "https://a.example/" + std::string(2047, 'p'),
  };
  for (const std::string& url : cases) EXPECT_FALSE(ReadRequestUrl(url).has_value()) << url;
}

// What the transport's own reader makes of a URL, the same on every system:
// it is what the request rules judge and what is connected to.
TEST(RequestUrl, TransportReaderNormalizesAsEveryFloorDoes) {
  const struct {
    std::string url, host;
    std::uint16_t port;
    std::string target;
  } cases[] = {
      {"https://a.example/a/./b/../c", "a.example", 443, "/a/c"},
      {"https://a.example/a/b/..", "a.example", 443, "/a/"},
      {"https://a.example/../x", "a.example", 443, "/x"},
      {"https://a.example/a/..//b", "a.example", 443, "//b"},
      {"https://a.example/%2e%2e/x?a/../b", "a.example", 443, "/%2e%2e/x?a/../b"},
      {"https://a.example/p?", "a.example", 443, "/p?"},
      {"https://a.example/p?#x", "a.example", 443, "/p?"},
      {"https://a.example?", "a.example", 443, "/?"},
      {"https://a.example:/p", "a.example", 443, "/p"},
      {"http://a.example", "a.example", 80, "/"},
      {"https://a.example/a{b}|c^d`e\"f<g>h\\i;j", "a.example", 443, "/a{b}|c^d`e\"f<g>h\\i;j"},
      // Numeric hosts as the resolver reads them.
      {"https://127.1/", "127.0.0.1", 443, "/"},
      {"https://2130706433/", "127.0.0.1", 443, "/"},
      {"https://0x7f.0.0.1/", "127.0.0.1", 443, "/"},
      {"https://0177.0.0.1/", "127.0.0.1", 443, "/"},
      {"https://1.2.3/", "1.2.0.3", 443, "/"},
      {"https://999.1.1.1/", "999.1.1.1", 443, "/"},
      {"https://[::1]:8443/x", "[::1]", 8443, "/x"},
      {"https://A_b.Example/", "a_b.example", 443, "/"},
  };
  for (const auto& c : cases) {
    const auto url = platform::RequestUrl::Parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(url->host(), c.host) << c.url;
    EXPECT_EQ(url->port(), c.port) << c.url;
    EXPECT_EQ(url->target(), c.target) << c.url;
  }
  for (const char* refused :
       {"https://a.example/a b", "https://a.example:+443/", "https://a.example:0/",
        "https://a.example:65536/", "https://a.example;x/", "https://a!b.example/",
        "https://a.example\\@b.example/", "https://@a.example/", "https:a.example/", "//a.example/",
        "https://", "https:// /", "file:///etc/passwd"}) {
    EXPECT_FALSE(platform::RequestUrl::Parse(refused).has_value()) << refused;
  }
}

}  // namespace
}  // namespace tavrin
