/*
 * These tests check how download URLs are stamped and screened. AddCacheBuster adds a
 * `_t=<seconds>` query parameter before any fragment. IsSafeDownloadUrl accepts only https URLs
 * with a plain host. A fixed stamp keeps the expected results exact, and a separate test compares
 * the default stamp with the system clock.
 */
#include "update/download_url.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavrin {
namespace {

TEST(DownloadUrl, AddCacheBuster) {
  struct Case {
    const char* url;
    const char* expected;
  };
  // The query ends at the first '#', so "?b" after it belongs to the fragment. A bare "?" still
  // gets "&" before _t, and an empty URL stays empty.
  const Case cases[] = {
      {"https://dl.example/p.exe", "https://dl.example/p.exe?_t=1700000000"},
      {"https://dl.example/p.exe?x=1#f", "https://dl.example/p.exe?x=1&_t=1700000000#f"},
      {"https://dl.example/p.exe#a?b#c", "https://dl.example/p.exe?_t=1700000000#a?b#c"},
      {"https://dl.example/?", "https://dl.example/?&_t=1700000000"},
      {"#only", "?_t=1700000000#only"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AddCacheBuster(c.url, 1700000000), c.expected) << c.url;
  EXPECT_EQ(AddCacheBuster("u", -42), "u?_t=-42");
}

TEST(DownloadUrl, CacheBusterUsesTheCurrentTime) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const std::string url = AddCacheBuster("https://dl.example/p.exe");
  ASSERT_TRUE(url.starts_with("https://dl.example/p.exe?_t="));
  // The stamp is read after the first '=', since the base URL contains none.
  const long long stamp = std::stoll(url.substr(url.find('=') + 1));
  EXPECT_GE(stamp, now);
  // This allows up to five seconds between reading the clock and building the URL.
  EXPECT_LE(stamp, now + 5);
}

TEST(DownloadUrl, IsSafeDownloadUrl) {
  struct Case {
    const char* url;
    bool safe;
  };
  const Case cases[] = {
      {"https://dl.example/p.exe", true},
      {"HTTPS://DL.EXAMPLE/p.exe", true},
      {"https://dl.example:8443/p.exe?x=1", true},
      {"https://", false},  // no host
      {"https:/", false},
      {"http://dl.example/p.exe", false},
      {"ftp://dl.example/p.exe", false},
      {"https://user@dl.example/p.exe", false},  // the strict host check refuses it
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeDownloadUrl(c.url), c.safe) << c.url;
}

TEST(DownloadUrl, BuiltInUrlsAreSafe) {
  EXPECT_TRUE(IsSafeDownloadUrl(DefaultDownloadUrl()));
  EXPECT_TRUE(DefaultDownloadUrl().ends_with("/desktop/corvela/corvela.exe"));
  EXPECT_TRUE(IsSafeDownloadUrl(FallbackInstallerUrl()));
  EXPECT_TRUE(FallbackInstallerUrl().ends_with("/desktop/mivora/MivoraPlayer_Setup.exe"));
}

}  // namespace
}  // namespace tavrin
