/*
 * ContainmentAnswer matches the request path against three fixed routes and builds the
 * MivoraAnswer for them. The helpers above it decode query parameters and check page names.
 * Returning nothing lets the caller try its other routes. A /pages/ request always gets an answer
 * here, even when it is 404, so it never falls through.
 */
#include "containment_routes.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "common/text.h"

namespace tavrin::mivora_server {

namespace {

// Gives -1 for anything that is not a hex digit, which PercentDecoded uses to leave a bad escape
// as it is.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2F" becomes '/' and '+' becomes a space. A '%' without two hex digits after it, as in "%4" at
// the end, is copied literally.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The decoded value of a query parameter, or nothing.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  // The first pair whose name matches wins. "to" alone, with no '=', gives an empty string. For
  // "status=307&to=%2Fx", the name "to" gives "/x".
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      return eq == std::string_view::npos ? std::string() : PercentDecoded(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// A leading dot is refused, so "." and ".." never name a page. '/' is not allowed, so every name
// stays inside the pages folder.
bool IsSafePageName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Chosen by suffix alone, so "a.html.headers" is served as text/plain.
std::string ContentTypeOf(std::string_view name) {
  if (EndsWith(name, ".html")) return "text/html; charset=utf-8";
  if (EndsWith(name, ".js")) return "application/javascript";
  if (EndsWith(name, ".css")) return "text/css";
  if (EndsWith(name, ".xml")) return "application/xml";
  if (EndsWith(name, ".xsl")) return "text/xsl";
  if (EndsWith(name, ".pdf")) return "application/pdf";
  return "text/plain";
}

MivoraAnswer NotFound() {
  return {404, "application/json", R"({"message":"Not found."})", {}, {}};
}

}  // namespace

std::optional<MivoraAnswer> ContainmentAnswer(const MivoraRequest& request,
                                              const std::string& pagesDir) {
  const std::string& path = request.path;
  // A status is used only when all its text is a number from 300 to 399. For example, "307" is
  // used, while "200" or "3a" keep 302. The decoded target goes into Location unchanged.
  if (path == kRedirectAnywherePath) {
    const std::optional<std::string> target = QueryValue(request.query, "to");
    if (!target) return std::nullopt;
    int status = 302;
    if (const std::optional<std::string> text = QueryValue(request.query, "status")) {
      int value = 0;
      const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
      if (ec == std::errc() && end == text->data() + text->size() && value >= 300 && value <= 399) {
        status = value;
      }
    }
    return MivoraAnswer{status, "text/plain", "Redirect", {{"Location", *target}}, {}};
  }
  if (path == kAttachmentPath) {
    return MivoraAnswer{200,
                        "text/plain",
                        std::string(kAttachmentBody),
                        {{"Content-Disposition", "attachment; filename=\"lesson-notes.txt\""}},
                        {}};
  }
  if (StartsWith(path, kTestPagesPrefix)) {
    const std::string_view name = std::string_view(path).substr(kTestPagesPrefix.size());
    // With no pages folder configured, every page is 404.
    if (pagesDir.empty() || !IsSafePageName(name)) return NotFound();
    std::ifstream file(pagesDir + "/" + std::string(name), std::ios::binary);
    if (!file) return NotFound();
    std::stringstream body;
    body << file.rdbuf();
    MivoraAnswer answer{200, ContentTypeOf(name), body.str(), {}, {}};
    // NAME.headers, when present, holds extra answer headers, one per line.
    std::ifstream extra(pagesDir + "/" + std::string(name) + ".headers");
    // Lines without a colon are skipped, and blanks after the colon are dropped. "X-A:  b" becomes
    // header "X-A" with value "b".
    for (std::string line; std::getline(extra, line);) {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      answer.headers.emplace_back(line.substr(0, colon),
                                  value == std::string::npos ? "" : line.substr(value));
    }
    return answer;
  }
  return std::nullopt;
}

}  // namespace tavrin::mivora_server
