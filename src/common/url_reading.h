// Reading hosts out of URL text, and host comparisons. Two readers on
// purpose: the strict one refuses anything unusual (for decisions that send
// something: requests, headers, pins), the lenient one finds the host a
// browser visits (for navigation rules). Pure functions of the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

struct HostAndPort {
  std::string host;    // as StrictHostOf, empty when rejected
  std::uint16_t port;  // explicit port, else 443 / 80 by scheme; 0 without a host
};

// Strict: the lower-case host of an "http://" or "https://" URL, or empty when
// the authority holds user-info, a percent sign, an IPv6 literal, a host with
// characters outside a-z 0-9 - . or a bad port (empty, non-digit, 0, > 65535).
std::string StrictHostOf(std::string_view url);
HostAndPort StrictHostAndPortOf(std::string_view url);

// Lenient: the host of an "http://" or "https://" URL (either scheme in any
// letter case, also inside a "blob:" URL); the host ends at the first of
// / ? # \, user-info before an '@' and the port are dropped. Lower case;
// empty for every other URL.
std::string LenientHostOf(std::string_view url);

// The names the two readers go by in the rules they come from.
inline std::string ExtractHost(std::string_view url) {
  return StrictHostOf(url);
}
inline std::string HostOf(std::string_view url) {
  return LenientHostOf(url);
}

// The strict host of an API base URL; a bare host without a scheme is read as
// "https://" + base.
std::string StrictBaseHostOf(std::string_view base);

// The origin of an "https://" URL as "https://host" (":port" when not 443),
// from the strict reader; empty for every other URL.
std::string SecureOriginOf(std::string_view url);

// A server value as a base URL: trailing '/' and '\' removed, "https://"
// added when it names no scheme. Empty stays empty.
std::string BuildBaseUrl(std::string_view server);

// host equals domain, or is a subdomain of it (suffix at a label boundary).
bool HostMatches(std::string_view host, std::string_view domain);
// The text after the second-to-last dot, or the host itself.
std::string LastTwoLabels(std::string_view host);
bool IsSameSite(std::string_view a, std::string_view b);

}  // namespace tavrin
