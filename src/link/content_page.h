// Turns resolved content into what the web view shows: the presentation by
// content type, the generated embed page, the video-service embed URL and the
// URL tests for the video and meeting services.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// How the player shows one content type.
enum class Presentation {
  kNavigateDirect,  // "url_direct": navigate, plus the direct-page script when there is one
  kNavigatePdf,     // "pdf", "pdf_url": navigate, with watermark and print button
  kEmbedPage,       // anything else: the page of BuildContentPage
};

// Exact, case-sensitive comparison: "PDF" is not a PDF type.
Presentation ChoosePresentation(std::string_view contentType);

// Style of the watermark layer over the embed page.
inline constexpr std::string_view kEmbedWatermarkStyle =
    "position:fixed;top:0;left:0;width:100%;height:100%;pointer-events:none;z-index:9999;"
    "opacity:0.15;display:flex;align-items:center;justify-content:center;font-size:3vw;"
    "color:red;transform:rotate(-30deg);font-family:Arial,sans-serif;font-weight:bold;";
static_assert(kEmbedWatermarkStyle.size() == 247);

// The embed page's watermark layer shows in print only: on screen the window
// draws the watermark, out of reach of the page's styles.
inline constexpr std::string_view kEmbedWatermarkClass = "mivora-watermark";
inline constexpr std::string_view kEmbedWatermarkScreenRule =
    "@media screen{.mivora-watermark{display:none !important;}}";

// A full-window page that frames the URL, lays the watermark text over it (in
// print) and posts "pageLoaded" as soon as its own markup has run. The
// watermark layer is there even for an empty text.
std::string BuildContentPage(std::string_view url, std::string_view watermarkText,
                             std::string_view title);

// Rewrites a video-service link (short link, watch, shorts or live page) into
// the embed URL with the platform as "origin"; embed links only get the
// origin added when they lack one. Anything else is returned unchanged.
std::string NormalizeVideoServiceUrl(std::string_view url, std::string_view apiBaseUrl);

// The video service's main or short-link domain appears anywhere in the URL.
bool IsVideoServiceUrl(std::string_view url);
// The meeting service's domain appears after "." (a subdomain) or "//".
bool IsMeetingServiceUrl(std::string_view url);

}  // namespace tavrin
