#include "net/host_rules.h"

#include "common/mivora_constants.h"
#include "common/text.h"

namespace tavrin {

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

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

}  // namespace

const std::array<std::string, 3>& MivoraDomains() {
  static const std::array<std::string, 3> domains = {
      constants::kMivoraDomain0.Reveal(),
      constants::kMivoraDomain1.Reveal(),
      constants::kMivoraDomain2.Reveal(),
  };
  return domains;
}

const std::string& PrimaryMivoraDomain() {
  return MivoraDomains()[0];
}

const std::vector<std::string>& AllowedResourceHosts() {
  static const std::vector<std::string> hosts = [] {
    std::vector<std::string> list(MivoraDomains().begin(), MivoraDomains().end());
    list.insert(list.end(), kThirdPartyResourceHosts.begin(), kThirdPartyResourceHosts.end());
    return list;
  }();
  return hosts;
}

bool IsLoopbackHost(std::string_view host) {
  const std::string lower = AsciiLower(host);
  for (const std::string_view loopback : kLoopbackHosts) {
    if (lower == loopback) return true;
  }
  return false;
}

bool IsMeetingServiceHost(std::string_view host) {
  for (const std::string_view domain : kMeetingServiceDomains) {
    if (HostMatches(host, domain)) return true;
  }
  return false;
}

bool IsLoopbackBase(std::string_view base) {
  return IsLoopbackHost(StrictBaseHostOf(base));
}

bool IsMivoraUrl(std::string_view url, std::string_view base) {
  const std::string host = StrictHostOf(url);
  if (host.empty()) return false;
  // Meeting services may sit under a platform tenant's domain; they are never
  // the platform.
  if (IsMeetingServiceHost(host)) return false;
  // Whatever listens on the learner's own machine is the platform only when
  // the platform itself is served from there (a local platform); otherwise a
  // page could have the identification sent to any local program.
  if (IsLoopbackHost(host)) return IsLoopbackBase(base);
  for (const std::string& domain : MivoraDomains()) {
    if (HostMatches(host, domain)) return true;
  }
  const std::string base_host = StrictBaseHostOf(base);
  return !base_host.empty() && HostMatches(host, base_host);
}

bool IsInsecureMivoraUrl(std::string_view url, std::string_view base) {
  const std::string host = StrictHostOf(url);
  if (host.empty() || IsLoopbackHost(host)) return false;
  if (!AsciiLower(url.substr(0, kHttp.size())).starts_with(kHttp)) return false;
  return IsMivoraUrl(std::string(kHttps) + host, base);
}

bool IsMediaPermissionAllowed(std::string_view url, std::string_view base) {
  const std::string host = StrictHostOf(url);
  if (host.empty()) return false;
  if (IsLoopbackHost(host)) return IsLoopbackBase(base);
  if (!AsciiLower(url.substr(0, kHttps.size())).starts_with(kHttps)) return false;
  if (IsMivoraUrl(url, base)) return true;
  for (const std::string_view domain : kMediaPermissionDomains) {
    if (HostMatches(host, domain)) return true;
  }
  return false;
}

bool IsAllowedResourceHost(std::string_view host) {
  if (host.empty()) return false;
  for (const std::string& entry : AllowedResourceHosts()) {
    if (HostMatches(host, entry)) return true;
  }
  return false;
}

}  // namespace tavrin
