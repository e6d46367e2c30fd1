/*
 * Checks how content is presented. ChoosePresentation picks navigation or an embed page from the
 * type, and BuildContentPage writes the embed page with an iframe and a watermark layer.
 * NormalizeVideoServiceUrl rewrites video service links into embed links that carry an origin
 * taken from the API base URL. The two recognisers decide which URLs belong to the video service
 * and which to the meeting service.
 */
#include "link/content_page.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

constexpr char kBase[] = "https://learn.mivora.example";
// kBase with its ':' and '/' percent-encoded in lower-case hex, which is how the origin parameter
// is expected to appear.
constexpr char kOrigin[] = "origin=https%3a%2f%2flearn.mivora.example";

TEST(ContentPage, PresentationComparesTypesExactly) {
  const struct {
    const char* type;
    Presentation expected;
  } cases[] = {
      {"url_direct", Presentation::kNavigateDirect}, {"pdf", Presentation::kNavigatePdf},
      {"pdf_url", Presentation::kNavigatePdf},       {"PDF", Presentation::kEmbedPage},
      {"Url_Direct", Presentation::kEmbedPage},      {"pdf ", Presentation::kEmbedPage},
      {"video", Presentation::kEmbedPage},           {"", Presentation::kEmbedPage},
  };
  // Only the exact strings url_direct, pdf and pdf_url navigate. A change of case, a trailing
  // space or an empty type all fall back to the embed page.
  for (const auto& c : cases) EXPECT_EQ(ChoosePresentation(c.type), c.expected) << c.type;
}

// The whole page is compared, so any change of markup, style or order fails. Inside @media screen
// the watermark is hidden, so it is left out of the screen view but stays in the page.
TEST(ContentPage, BuildsTheWholeEmbedPage) {
  const std::string expected =
      "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Tavrin</title><style>"
      "*{margin:0;padding:0;}html,body{width:100%;height:100%;overflow:hidden;}"
      "iframe{width:100%;height:100%;border:none;}"
      "@media screen{.mivora-watermark{display:none !important;}}</style></head><body>"
      "<iframe src='https://player.example/v/1?a=1' allowfullscreen "
      "allow='accelerometer;autoplay;clipboard-write;encrypted-media;gyroscope;picture-in-picture'>"
      "</iframe><div class='mivora-watermark' style='" +
      std::string(kEmbedWatermarkStyle) +
      "'>learner@example.org</div>"
      "<script>window.chrome.webview.postMessage('pageLoaded');</script></body></html>";
  EXPECT_EQ(BuildContentPage("https://player.example/v/1?a=1", "learner@example.org", "Tavrin"),
            expected);
}

// Both the URL and the watermark text are escaped: '<', '>', '&', double quotes and single quotes
// become entities, so neither the single-quoted src value nor the div text can end early.
TEST(ContentPage, MivoraTextCannotBreakOutOfTheMarkup) {
  const std::string page = BuildContentPage("https://x.example/?a=1&b='><script>bad()</script>",
                                            "<img src=x onerror=\"bad()\"> & 'co'", "Tavrin");
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find(">&lt;img src=x onerror=&quot;bad()&quot;&gt; &amp; &#39;co&#39;</div>"),
            std::string::npos);
  // The URL stays one attribute value; the parser turns the entities back.
  EXPECT_NE(page.find("src='https://x.example/?a=1&amp;b=&#39;&gt;&lt;script&gt;bad()"),
            std::string::npos);
  EXPECT_EQ(page.find("<script>bad()"), std::string::npos);
}

// With no watermark text the div is still written, empty, and with the same style.
TEST(ContentPage, EmptyWatermarkKeepsItsLayer) {
  const std::string page = BuildContentPage("https://x.example/", "", "Tavrin");
  EXPECT_NE(page.find("<div class='mivora-watermark' style='" + std::string(kEmbedWatermarkStyle) +
                      "'></div>"),
            std::string::npos);
}

TEST(ContentPage, NormalizesVideoServiceLinks) {
  const std::string embed = "https://www.youtube.com/embed/";
  // Traced: in watch?dev=1&v=abc the first "v=" is the one inside dev=1, so the id taken is 1. Ids
  // end at '?' or '/', keep their case, and get ?origin=... appended. An embed link that already
  // has a query gets &origin=... instead, and nothing is added when origin= is already there.
  const struct {
    std::string in, out;
  } cases[] = {
      // Short link: the query after the id is dropped.
      {"https://youtu.be/abc123?si=xyz&t=5", embed + "abc123?" + kOrigin},
      {"https://YOUTU.BE/AbC/", embed + "AbC?" + kOrigin},  // case of the id kept
      // Watch pages: the first "v=" in the text wins, even inside another parameter.
      {"https://www.youtube.com/watch?v=abc&list=x", embed + "abc?" + kOrigin},
      {"https://www.youtube.com/watch?dev=1&v=abc", embed + "1?" + kOrigin},
      {"https://m.youtube.com/watch?V=Up", embed + "Up?" + kOrigin},
      {"https://www.youtube.com/shorts/sh1/", embed + "sh1?" + kOrigin},
      {"https://www.youtube.com/shorts/sh1?feature=share", embed + "sh1?" + kOrigin},
      // A '/' later in the query does not pull the query into the id.
      {"https://www.youtube.com/shorts/sh1?pp=a/b", embed + "sh1?" + kOrigin},
      {"https://www.youtube.com/live/lv9?si=q", embed + "lv9?" + kOrigin},
      // Embed links only get the origin when they lack one.
      {"https://www.youtube.com/embed/e1",
       "https://www.youtube.com/embed/e1?" + std::string(kOrigin)},
      {"https://www.youtube.com/embed/e1?rel=0",
       "https://www.youtube.com/embed/e1?rel=0&" + std::string(kOrigin)},
      {"https://www.youtube.com/embed/e1?origin=https://a",
       "https://www.youtube.com/embed/e1?origin=https://a"},
      // Nothing to take an id from: unchanged.
      {"https://youtu.be/?x=1", "https://youtu.be/?x=1"},
      {"https://www.youtube.com/watch?v=", "https://www.youtube.com/watch?v="},
      {"https://www.youtube.com/shorts//", "https://www.youtube.com/shorts//"},
      {"https://www.youtube.com/channel/c", "https://www.youtube.com/channel/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeVideoServiceUrl(c.in, kBase), c.out) << c.in;
}

TEST(ContentPage, OriginIsTheEncodedApiBaseUrl) {
  EXPECT_EQ(NormalizeVideoServiceUrl("https://youtu.be/id", "http://127.0.0.1:8443/"),
            "https://www.youtube.com/embed/id?origin=http%3a%2f%2f127.0.0.1%3a8443%2f");
  EXPECT_EQ(NormalizeVideoServiceUrl("https://youtu.be/id", ""),
            "https://www.youtube.com/embed/id?origin=");
}

// youtube.com is matched anywhere in the text, and youtu.be in any case. zoom.us counts only right
// after "://" or after a dot, so a link with no scheme is not a meeting, and neither is a host
// like myzoom.us.
TEST(ContentPage, RecognisesServiceUrls) {
  const struct {
    const char* url;
    bool video, meeting;
  } cases[] = {
      {"https://www.youtube.com/watch?v=a", true, false},
      {"HTTPS://YOUTU.BE/a", true, false},
      {"https://player.example/?next=youtube.com", true, false},  // anywhere in the text
      {"https://us02web.zoom.us/j/123", false, true},
      {"https://zoom.us/j/123", false, true},
      {"https://ZOOM.US/j/1", false, true},
      {"https://myzoom.us/j/1", false, false},  // no dot before the domain
      {"zoom.us/j/1", false, false},
      {"https://learn.mivora.example/page", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsVideoServiceUrl(c.url), c.video) << c.url;
    EXPECT_EQ(IsMeetingServiceUrl(c.url), c.meeting) << c.url;
  }
}

}  // namespace
}  // namespace tavrin
