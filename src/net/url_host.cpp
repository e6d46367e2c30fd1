/*
 * Reads http and https URLs down to host and port, and sorts hosts into platform domains,
 * loopback, meeting services, media-permission domains and the resource allow-list.
 * ExtractHostAndPort is strict: it lowers the URL and accepts only the two web schemes. It returns
 * an empty result for user-info, percent signs, brackets, characters outside a-z, 0-9, '-' and
 * '.', or a bad port, and the Is* checks build on it. HostOf is looser and follows the browser's
 * reading of user-info. Domains match through HostMatches: the domain itself or any subdomain of
 * it.
 */
#include "net/url_host.h"

#include "common/platform_constants.h"
#include "common/text.h"

namespace tavrin {

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";
// Any of these ends the authority; browsers treat a backslash like '/' in http and https URLs.
constexpr std::string_view kAuthorityEnd = "/?#\\";

// The third-party part of AllowedResourceHosts, in list order after the
// platform domains.
constexpr std::array<std::string_view, 36> kThirdPartyResourceHosts = {
    // Video delivery: family A, two further video CDNs, family B.
    kVideoCdnFamilyA[0], kVideoCdnFamilyA[1], "b-cdn.net", "mediadelivery.net", kVideoCdnFamilyB[0],
    kVideoCdnFamilyB[1],
    // Cloudflare: site, stream, video on demand, insights.
    "cloudflare.com", "cloudflarestream.com", "cloudflare-vod.com", "cloudflareinsights.com",
    // Amazon Web Services storage and CDN.
    "amazonaws.com", "cloudfront.net",
    // Google and YouTube.
    "google.com", "googleapis.com", "googlevideo.com", "youtube.com", "youtu.be", "ytimg.com",
    "gstatic.com",
    // Vimeo.
    "vimeo.com", "vimeocdn.com",
    // Microsoft Azure.
    "blob.core.windows.net", "azureedge.net", "azure.com",
    // Other object storage.
    "digitaloceanspaces.com", "wasabisys.com",
    // CDNs.
    "akamaihd.net", "akamaized.net", "fastly.net", "edgecastcdn.net", "stackpathcdn.com",
    "stackpathdns.com",
    // Zoom site and user content.
    "zoom.us", "zoomusercontent.com",
    // PDF viewer library hosts.
    "mozilla.github.io", "cdnjs.cloudflare.com"};

// Lower-case letters only, because ExtractHostAndPort lowers the URL first.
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
    // Checked after each digit, so the value never exceeds 655359 and cannot overflow. "65536",
    // "0" and "00" all give 0; "0443" gives 443.
    if (value > 65535) return 0;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

const std::array<std::string, 3>& PlatformDomains() {
  static const std::array<std::string, 3> domains = {
      constants::kPlatformDomain0.Reveal(),
      constants::kPlatformDomain1.Reveal(),
      constants::kPlatformDomain2.Reveal(),
  };
  return domains;
}

const std::string& PrimaryPlatformDomain() {
  return PlatformDomains()[0];
}

const std::vector<std::string>& AllowedResourceHosts() {
  // Built once: the three platform domains first, then the 36 third-party hosts, 39 entries in
  // all.
  static const std::vector<std::string> hosts = [] {
    std::vector<std::string> list(PlatformDomains().begin(), PlatformDomains().end());
    list.insert(list.end(), kThirdPartyResourceHosts.begin(), kThirdPartyResourceHosts.end());
    return list;
  }();
  return hosts;
}

HostAndPort ExtractHostAndPort(std::string_view url) {
  // Lowering first makes the scheme and host checks ignore case; the host returned is lower case.
  const std::string lower = AsciiLower(url);
  std::string_view rest = lower;
  std::uint16_t port = 0;
  // Default ports, replaced only when the authority names a port.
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
  // User-info ('@'), escaped hosts ('%') and IPv6 literals ('[') are rejected outright, so the
  // host returned is always the text written before any colon.
  if (authority.empty() || authority.find_first_of("@%[") != std::string_view::npos) return {};

  // The first colon splits host from port: "a.com:8443" gives 8443, while "a.com:" gives
  // ParsePort("") = 0 and so an empty result.
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  // Rejects leading or trailing dots and empty labels such as "a..com".
  if (host.empty() || host.front() == '.' || host.back() == '.' || Contains(host, "..")) return {};
  for (const char c : host) {
    if (!IsHostChar(c)) return {};
  }
  if (colon != std::string_view::npos) {
    port = ParsePort(authority.substr(colon + 1));
    if (port == 0) return {};
  }
  return {std::string(host), port};
}

std::string ExtractHost(std::string_view url) {
  // Empty when the URL fails any rule of ExtractHostAndPort.
  return ExtractHostAndPort(url).host;
}

std::string HostOf(std::string_view url) {
  if (url.starts_with("blob:")) url.remove_prefix(5);
  // Only the web's schemes name a host here: a file: URL may look like
  // "file://<platform>/etc/passwd", and it is no page of the platform.
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const std::string scheme = AsciiLower(url.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return {};
  // Skips the scheme and "://"; the scheme's case does not matter because only its length is used.
  std::string_view host = url.substr(scheme.size() + 3);
  // The browser ends the authority at any of these, and goes to the host
  // after the user-info: the host compared here must be the one visited.
  host = host.substr(0, host.find_first_of(kAuthorityEnd));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos)
    host.remove_prefix(at + 1);
  // No character or port checks are made here, so the result may be empty or hold any characters.
  host = host.substr(0, host.find(':'));
  return AsciiLower(host);
}

bool HostMatches(std::string_view host, std::string_view domain) {
  // "cdn.example.com" matches "example.com", while "badexample.com" does not. Case is compared as
  // given, so callers pass lowered hosts.
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::string LastTwoLabels(std::string_view host) {
  const std::size_t last = host.rfind('.');
  // No dot, or only a leading one, returns the host whole: "localhost" stays "localhost" and
  // ".com" stays ".com". "a.b.example.com" gives "example.com".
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
  // Falls back to the last two labels, so "a.example.com" and "b.example.com" count as the same
  // site.
  return LastTwoLabels(a) == LastTwoLabels(b);
}

std::string ExtractBaseHost(std::string_view base) {
  std::string host = ExtractHost(base);
  if (host.empty() && !Contains(base, "://"))
    host = ExtractHost(std::string(kHttps) + std::string(base));
  return host;
}

bool IsLoopbackHost(std::string_view host) {
  const std::string lower = AsciiLower(host);
  // Exact match after lowering; subdomains of a loopback name do not count.
  for (const std::string_view loopback : kLoopbackHosts) {
    if (lower == loopback) return true;
  }
  return false;
}

bool IsMeetingServiceHost(std::string_view host) {
  // Compared as given; the callers here pass hosts already lowered by ExtractHost.
  for (const std::string_view domain : kMeetingServiceDomains) {
    if (HostMatches(host, domain)) return true;
  }
  return false;
}

bool IsPlatformUrl(std::string_view url, std::string_view base) {
  const std::string host = ExtractHost(url);
  if (host.empty()) return false;
  // Meeting services may sit under a platform tenant's domain; they are never
  // the platform.
  if (IsMeetingServiceHost(host)) return false;
  // Loopback hosts count as the platform for every caller.
  if (IsLoopbackHost(host)) return true;
  for (const std::string& domain : PlatformDomains()) {
    if (HostMatches(host, domain)) return true;
  }
  // The base URL's host and its subdomains count too, on top of the built-in domains.
  const std::string base_host = ExtractBaseHost(base);
  return !base_host.empty() && HostMatches(host, base_host);
}

bool IsInsecurePlatformUrl(std::string_view url, std::string_view base) {
  const std::string host = ExtractHost(url);
  if (host.empty() || IsLoopbackHost(host)) return false;
  if (!AsciiLower(url.substr(0, kHttp.size())).starts_with(kHttp)) return false;
  return IsPlatformUrl(std::string(kHttps) + host, base);
}

bool IsMediaPermissionAllowed(std::string_view url, std::string_view base) {
  const std::string host = ExtractHost(url);
  if (host.empty()) return false;
  if (IsLoopbackHost(host)) return true;
  // Apart from loopback, media access requires https. A platform URL passes first, then the
  // media-permission domains are tried.
  if (!AsciiLower(url.substr(0, kHttps.size())).starts_with(kHttps)) return false;
  if (IsPlatformUrl(url, base)) return true;
  for (const std::string_view domain : kMediaPermissionDomains) {
    if (HostMatches(host, domain)) return true;
  }
  return false;
}

bool IsAllowedResourceHost(std::string_view host) {
  // An empty host never matches, not even by equality with an empty entry.
  if (host.empty()) return false;
  for (const std::string& entry : AllowedResourceHosts()) {
    if (HostMatches(host, entry)) return true;
  }
  return false;
}

}  // namespace tavrin
