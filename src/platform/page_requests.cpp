/*
 * Judges a URI's scheme against a fixed list, and checks whether an Accept header asks for an XSL
 * transform.
 */
#include "platform/page_requests.h"

#include <array>

#include "common/text.h"

namespace tavrin::platform {

namespace {

constexpr std::array<std::string_view, 6> kPageLoadableSchemes = {
    "http", "https", "data", "blob", "about", "webkit-pdfjs-viewer"};

}  // namespace

bool IsPageLoadableScheme(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = AsciiLower(uri.substr(0, colon));
  for (const std::string_view allowed : kPageLoadableSchemes) {
    if (scheme == allowed) return true;
  }
  return false;
}

bool AcceptsStylesheetTransform(std::string_view accept) {
  const std::string lower = AsciiLower(accept);
  return lower.find("text/xsl") != std::string::npos ||
         lower.find("application/xslt+xml") != std::string::npos;
}

}  // namespace tavrin::platform
