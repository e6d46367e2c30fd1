/*
 * Decides how the web view shows a piece of content and builds what it loads. For the embed case,
 * BuildContentPage produces a self-contained HTML page that frames the URL under a print-only
 * watermark and reports back over the web view's message channel. NormalizeVideoServiceUrl turns
 * the several forms of a video-service link into one embed URL whose origin is the percent-encoded
 * platform base URL. The URL tests match on a lower-cased copy, so letter case in a link does not
 * matter.
 */
#include "link/content_page.h"

#include "common/escaping.h"
#include "common/text.h"
#include "net/host_rules.h"

namespace tavrin {

namespace {

// The id goes in as given; only the origin is percent-encoded, so characters such as ':' and '/'
// in it cannot break the query.
std::string EmbedUrl(std::string_view id, std::string_view apiBaseUrl) {
  std::string out = "https://";
  out += kVideoServiceEmbedHost;
  out += "/embed/";
  out += id;
  out += "?origin=";
  out += PercentEncode(apiBaseUrl);
  return out;
}

// The id after a path marker such as "/shorts/": up to the next '/' or '?'.
std::string_view IdAfter(std::string_view url, std::size_t start) {
  // With no '/' or '?' after start, the id runs to the end of the URL; e.g. "/shorts/abc" gives
  // "abc".
  const std::size_t end = url.find_first_of("/?", start);
  return url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

Presentation ChoosePresentation(std::string_view contentType) {
  if (contentType == "url_direct") return Presentation::kNavigateDirect;
  if (contentType == "pdf" || contentType == "pdf_url") return Presentation::kNavigatePdf;
  return Presentation::kEmbedPage;
}

std::string BuildContentPage(std::string_view url, std::string_view watermarkText,
                             std::string_view title) {
  // The URL is a platform answer placed in a single-quoted attribute: escaped
  // so a quote in it cannot end the attribute. The parser decodes the
  // entities again, so the framed address is the same.
  const std::string src = HtmlEscape(url);
  const std::string mark = HtmlEscape(watermarkText);
  std::string page;
  // The 800 covers the fixed markup, so appending the pieces does not have to reallocate as the
  // page grows.
  page.reserve(800 + title.size() + src.size() + mark.size());
  page += "<!DOCTYPE html><html><head>";
  page += "<meta charset='utf-8'>";
  page += "<title>";
  page += title;
  page += "</title>";
  page += "<style>";
  page += "*{margin:0;padding:0;}";
  page += "html,body{width:100%;height:100%;overflow:hidden;}";
  page += "iframe{width:100%;height:100%;border:none;}";
  // Hides the watermark layer on screen, so it shows only when the page is printed.
  page += kEmbedWatermarkScreenRule;
  page += "</style></head><body>";
  page += "<iframe src='";
  page += src;
  page += "' allowfullscreen ";
  page +=
      "allow='accelerometer;autoplay;clipboard-write;encrypted-media;gyroscope;picture-in-picture'"
      ">";
  page += "</iframe>";
  page += "<div class='";
  page += kEmbedWatermarkClass;
  page += "' style='";
  page += kEmbedWatermarkStyle;
  page += "'>";
  page += mark;
  page += "</div>";
  page += "<script>";
  // Runs as soon as the parser reaches it, whether or not the framed page has finished loading.
  page += "window.chrome.webview.postMessage('pageLoaded');";
  page += "</script></body></html>";
  return page;
}

std::string NormalizeVideoServiceUrl(std::string_view url, std::string_view apiBaseUrl) {
  // Lower-casing is ASCII-only, so positions in the lower copy are positions
  // in the URL.
  const std::string lower = AsciiLower(url);
  std::string_view id;

  // A short link such as "<short domain>/abc?t=5" has its id from after the domain's slash up to
  // the '?', here "abc".
  const std::string short_link = std::string(kVideoServiceShortDomain) + "/";
  if (const std::size_t at = lower.find(short_link); at != std::string::npos) {
    const std::size_t start = at + short_link.size();
    const std::size_t end = url.find('?', start);
    id = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  } else if (Contains(lower, "/embed/")) {
    // An embed link that already has an origin stays as it is; otherwise origin is appended after
    // '&' when a query exists, else after '?'.
    if (Contains(url, "origin=")) return std::string(url);
    std::string out(url);
    out += Contains(url, "?") ? '&' : '?';
    out += "origin=";
    out += PercentEncode(apiBaseUrl);
    return out;
  } else if (const std::size_t shorts = lower.find("/shorts/"); shorts != std::string::npos) {
    // The 8 and the 6 below skip the markers "/shorts/" and "/live/".
    id = IdAfter(url, shorts + 8);
  } else if (const std::size_t live = lower.find("/live/"); live != std::string::npos) {
    id = IdAfter(url, live + 6);
  } else if (const std::size_t v = lower.find("v="); v != std::string::npos) {
    // For watch pages the id runs from after "v=" to the next '&', e.g. "watch?v=abc&t=10" gives
    // "abc".
    const std::size_t start = v + 2;
    const std::size_t end = url.find('&', start);
    id = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  } else {
    return std::string(url);
  }

  while (!id.empty() && id.back() == '/') id.remove_suffix(1);
  // Trailing slashes are already dropped, so "<short domain>/abc/" yields "abc". An id that is
  // then empty returns the URL unchanged rather than an embed URL with no id.
  if (id.empty()) return std::string(url);
  return EmbedUrl(id, apiBaseUrl);
}

bool IsVideoServiceUrl(std::string_view url) {
  const std::string lower = AsciiLower(url);
  return Contains(lower, kVideoServiceDomain) || Contains(lower, kVideoServiceShortDomain);
}

bool IsMeetingServiceUrl(std::string_view url) {
  const std::string lower = AsciiLower(url);
  const std::string domain(kMeetingServiceDomain);
  // The "//" + domain form and the "." + domain form (a subdomain) both match. A host that only
  // ends in the domain's letters, with no '.' before them, does not match on that text.
  return Contains(lower, "." + domain) || Contains(lower, "//" + domain);
}

}  // namespace tavrin
