#include "link/content_resolution.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/app_context.h"
#include "common/mivora_constants.h"
#include "link/content_page.h"
#include "link/content_record.h"

namespace tavrin {
namespace {

// The scheme is compared exactly and only at the very start. Upper or mixed case, a leading space
// or a single slash all fail.
TEST(ContentResolution, DirectLinks) {
  const struct {
    const char* id;
    bool direct;
  } cases[] = {
      {"http://videos.example/a", true},   {"https://videos.example/a", true},
      {"HTTPS://videos.example/a", false}, {"Http://videos.example/a", false},
      {" https://videos.example", false},  {"https:/videos.example", false},
      {"ftp://videos.example", false},     {"4821", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDirectLink(c.id), c.direct) << c.id;

  const ResolvedContent content = ResolveDirectLink("https://videos.example/a");
  EXPECT_EQ(content.contentUrl, "https://videos.example/a");
  EXPECT_EQ(content.contentType, "url_direct");
  EXPECT_EQ(content.watermarkText, "");
  EXPECT_FALSE(content.scriptUrl);
}

TEST(ContentResolution, ResolveContentRecord) {
  const std::string base = "https://platform.example";
  const std::string video = "https://youtu.be/abc123?t=5";
  const std::string normalized = NormalizeVideoServiceUrl(video, base);
  ASSERT_NE(normalized, video);
  const std::string pdf = "https://platform.example/f.pdf";
  const std::string meeting = "https://us02web.zoom.us/j/123";
  const std::string script = constants::kScriptUrlPrefix.Reveal();

  const struct {
    const char* what;
    ContentRecord record;
    std::string url, type;
    std::optional<std::string> scriptUrl;
  } cases[] = {
      {"pdf", {"pdf", pdf, "", "mark", 1}, pdf, "pdf", {}},
      {"video type",
       {"video", "https://cdn.example/v.mp4", "", "", 1},
       "https://cdn.example/v.mp4",
       "url_direct",
       {}},
      {"zoom type",
       {"zoom", "https://meet.example/1", "", "", 1},
       "https://meet.example/1",
       "url_direct",
       {}},
      {"zoom_url type", {"zoom_url", pdf, "", "", 1}, pdf, "url_direct", {}},
      {"type compared exactly", {"Video", pdf, "", "", 1}, pdf, "Video", {}},
      {"meeting url, any type", {"page", meeting, "", "", 1}, meeting, "url_direct", {}},
      {"video url wins over url",
       {"page", pdf, video, "", 7},
       normalized,
       "url_direct",
       script + "7"},
      {"negative script id", {"pdf", pdf, video, "", -3}, normalized, "url_direct", script + "-3"},
      {"other video url ignored",
       {"page", pdf, "https://cdn.example/v.mp4", "", 7},
       pdf,
       "page",
       {}},
  };
  // Traced through the cases: a video service videoUrl beats both the url and a pdf type. It is
  // normalized, and the script URL is the prefix plus the embed id, negative ids included. A
  // meeting URL, or the type video, zoom or zoom_url, gives url_direct. Any other type is kept
  // exactly as written, and the watermark is passed through in every case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ResolvedContent content = ResolveContentRecord(c.record, base);
    EXPECT_EQ(content.contentUrl, c.url);
    EXPECT_EQ(content.contentType, c.type);
    EXPECT_EQ(content.watermarkText, c.record.watermarkText);
    EXPECT_EQ(content.scriptUrl, c.scriptUrl);
  }
}

// The id is written in signed decimal, so INT32_MIN keeps its minus sign.
TEST(ContentResolution, ScriptUrl) {
  const std::string prefix = constants::kScriptUrlPrefix.Reveal();
  EXPECT_EQ(BuildScriptUrl(1), prefix + "1");
  EXPECT_EQ(BuildScriptUrl(0), prefix + "0");
  EXPECT_EQ(BuildScriptUrl(INT32_MIN), prefix + "-2147483648");
}

TEST(ContentResolution, StoreResolvedContentLeavesTheScriptAlone) {
  // AppContext::Instance is shared, so the test clears the four fields it touched at the end. The
  // script URL in the resolved content does not reach directPageScript.
  AppContext& context = AppContext::Instance();
  context.directPageScript = "kept";
  StoreResolvedContent({"https://platform.example/f.pdf", "pdf", "mark", "unused"}, context);
  EXPECT_EQ(context.contentUrl, "https://platform.example/f.pdf");
  EXPECT_EQ(context.contentType, "pdf");
  EXPECT_EQ(context.watermarkText, "mark");
  EXPECT_EQ(context.directPageScript, "kept");
  context.contentUrl = context.contentType = context.watermarkText = context.directPageScript = "";
}

}  // namespace
}  // namespace tavrin
