/*
 * Reads hosts out of URL text and compares hosts, using the text alone and keeping no state.
 * StrictHostAndPortOf is the core that StrictHostOf, StrictBaseHostOf and SecureOriginOf build on.
 * LenientHostOf checks only the scheme and strips user-info and port. HostMatches and
 * LastTwoLabels feed IsSameSite.
 */
#include "common/url_reading.h"

#include "common/text.h"

namespace tavrin {

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kAuthorityEnd = "/?#\\";

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Port text after the colon: 1 to 65535, digits only; 0 when invalid.
std::uint16_t ParsePort(std::string_view text) {
  if (text.empty()) return 0;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // The check runs after each digit, so the value never passes 655359 and cannot overflow;
    // "65536" and "0" both give 0, which callers treat as rejection.
    if (value > 65535) return 0;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

HostAndPort StrictHostAndPortOf(std::string_view url) {
  const std::string lower = AsciiLower(url);
  std::string_view rest = lower;
  std::uint16_t port = 0;
  if (rest.starts_with(kHttps)) {
    rest.remove_prefix(kHttps.size());
    port = 443;
  } else if (rest.starts_with(kHttp)) {
    rest.remove_prefix(kHttp.size());
    port = 80;
  } else {
    return {};
  }

  const std::string_view authority = rest.substr(0, rest.find_first_of(kAuthorityEnd));
  if (authority.empty() || authority.find_first_of("@%[") != std::string_view::npos) return {};

  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty() || host.front() == '.' || host.back() == '.' || Contains(host, "..")) return {};
  for (const char c : host) {
    if (!IsHostChar(c)) return {};
  }
  // A colon followed by nothing or by a second colon fails ParsePort, so "a.com:" and "a.com:1:2"
  // are both rejected.
  if (colon != std::string_view::npos) {
    port = ParsePort(authority.substr(colon + 1));
    if (port == 0) return {};
  }
  return {std::string(host), port};
}

std::string StrictHostOf(std::string_view url) {
  return StrictHostAndPortOf(url).host;
}

std::string LenientHostOf(std::string_view url) {
  if (url.starts_with("blob:")) url.remove_prefix(5);
  // Only the web's schemes name a host here: a file: URL may look like
  // "file://<platform>/etc/passwd", and it is no page of the platform.
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const std::string scheme = AsciiLower(url.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return {};
  std::string_view host = url.substr(scheme.size() + 3);
  // The browser ends the authority at any of these, and goes to the host
  // after the user-info: the host compared here must be the one visited.
  host = host.substr(0, host.find_first_of(kAuthorityEnd));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos)
    host.remove_prefix(at + 1);
  host = host.substr(0, host.find(':'));
  return AsciiLower(host);
}

std::string StrictBaseHostOf(std::string_view base) {
  std::string host = StrictHostOf(base);
  if (host.empty() && !Contains(base, "://"))
    host = StrictHostOf(std::string(kHttps) + std::string(base));
  return host;
}

std::string SecureOriginOf(std::string_view url) {
  if (AsciiLower(url.substr(0, kHttps.size())) != kHttps) return {};
  const HostAndPort target = StrictHostAndPortOf(url);
  if (target.host.empty()) return {};
  std::string origin = std::string(kHttps) + target.host;
  if (target.port != 443) origin += ":" + std::to_string(target.port);
  return origin;
}

std::string BuildBaseUrl(std::string_view server) {
  std::string base = StripTrailingSlashes(server);
  if (base.empty() || Contains(base, "://")) return base;
  return std::string(kHttps) + base;
}

bool HostMatches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  // The byte before the suffix must be a dot: "a.example.com" matches "example.com" but
  // "badexample.com" does not; letter case is compared as is.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::string LastTwoLabels(std::string_view host) {
  const std::size_t last = host.rfind('.');
  // The zero check also keeps last - 1 from wrapping when the only dot leads, as in ".com".
  if (last == std::string_view::npos || last == 0) return std::string(host);
  const std::size_t second = host.rfind('.', last - 1);
  if (second == std::string_view::npos) return std::string(host);
  return std::string(host.substr(second + 1));
}

bool IsSameSite(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  const std::string_view longer = a.size() > b.size() ? a : b;
  const std::string_view shorter = a.size() > b.size() ? b : a;
  if (HostMatches(longer, shorter)) return true;
  // Hosts with the same last two labels count as one site, so "a.example.com" and "b.example.com"
  // both reduce to "example.com".
  return LastTwoLabels(a) == LastTwoLabels(b);
}

}  // namespace tavrin
