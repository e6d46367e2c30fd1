/*
 * Turns URL texts and passed-in values into the web host's decisions: whether the player may go to
 * a URI, what a new-window request leads to, which origin the init window learns, and which
 * headers or refusal each request or program navigation gets. Header names and values come from
 * one MivoraHeaders table built on first use. AddIdentification, IdentificationHeaderNames,
 * DecideResourceRequest and PlanNavigate all read that table, so the names removed from foreign
 * requests are the same strings added to platform requests. Apart from that table the functions
 * keep no state of their own; DecideResourceRequest only calls out to the pin check it is handed.
 */
#include "player/navigation_policy.h"

#include <array>

#include "common/mivora_constants.h"
#include "common/text.h"
#include "link/content_page.h"
#include "net/host_rules.h"

namespace tavrin {

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

// Header names and values shared with the platform, revealed once.
struct MivoraHeaders {
  std::string keyHeader1 = constants::kWebKeyHeader1.Reveal();
  std::string keyHeader2 = constants::kWebKeyHeader2.Reveal();
  std::string nameHeader1 = constants::kWebNameHeader1.Reveal();
  std::string nameHeader2 = constants::kWebNameHeader2.Reveal();
  std::string flagHeader1 = constants::kWebFlagHeader1.Reveal();
  std::string flagHeader2 = constants::kWebFlagHeader2.Reveal();
  std::string navigateName = constants::kNavigateHeaderName.Reveal();
  std::string navigateValue = constants::kNavigateHeaderValue.Reveal();
  std::string init1Name = constants::kInitHeader1Name.Reveal();
  std::string init1Value = constants::kInitHeader1Value.Reveal();
  std::string init2Name = constants::kInitHeader2Name.Reveal();
  std::string init2Value = constants::kInitHeader2Value.Reveal();
};

// A function-local static: built on the first call and initialized once even with several threads,
// so every caller shares one set of strings.
const MivoraHeaders& Headers() {
  static const MivoraHeaders headers;
  return headers;
}

// The six identification headers; key and name only when known.
void AddIdentification(std::vector<platform::RequestHeader>& out, std::string_view deviceKey,
                       std::string_view deviceName) {
  const MivoraHeaders& h = Headers();
  // Each value goes under two header names. An empty key or name leaves out both of its headers,
  // while the two flag headers are always added with the value "1".
  if (!deviceKey.empty()) {
    out.push_back({h.keyHeader1, std::string(deviceKey)});
    out.push_back({h.keyHeader2, std::string(deviceKey)});
  }
  if (!deviceName.empty()) {
    out.push_back({h.nameHeader1, std::string(deviceName)});
    out.push_back({h.nameHeader2, std::string(deviceName)});
  }
  out.push_back({h.flagHeader1, "1"});
  out.push_back({h.flagHeader2, "1"});
}

std::string_view CutQueryAndFragment(std::string_view url) {
  return url.substr(0, url.find_first_of("?#"));
}

bool ContainsAny(std::string_view text, const std::array<std::string_view, 2>& needles) {
  for (const std::string_view needle : needles) {
    if (Contains(text, needle)) return true;
  }
  return false;
}

// A refusal with every other field at its default: no headers, no pin report, removeIdentification
// false.
ResourceDecision Block(platform::RefusalReason reason) {
  ResourceDecision decision;
  decision.kind = ResourceDecision::Kind::kBlock;
  decision.reason = reason;
  return decision;
}

}  // namespace

// Built once from the same table as the headers that are added, so this list and the sent names
// cannot drift apart; request_policy.cpp compares against it with AsciiLower on both sides.
const std::vector<std::string>& IdentificationHeaderNames() {
  static const std::vector<std::string> names = [] {
    const MivoraHeaders& h = Headers();
    return std::vector<std::string>{"desktop-app", h.keyHeader1,  h.keyHeader2,  h.nameHeader1,
                                    h.nameHeader2, h.flagHeader1, h.flagHeader2, h.navigateName,
                                    h.init1Name,   h.init2Name};
  }();
  return names;
}

bool PlayerNavigationAllowed(std::string_view uri, std::string_view contentUrl,
                             std::string_view contentType, std::string_view apiBaseUrl) {
  // about:blank passes before any host work, since it has no host.
  if (uri == "about:blank") return true;
  const std::string_view content_base = CutQueryAndFragment(contentUrl);
  const std::string_view uri_base = CutQueryAndFragment(uri);
  if (content_base == uri_base) return true;

  const std::string content_host = LenientHostOf(contentUrl);
  const std::string uri_host = LenientHostOf(uri);
  const std::string mivora_host = LenientHostOf(apiBaseUrl);
  // The content and the target must both be meeting-service URLs, or both video-service URLs; only
  // one side on such a service is not enough.
  if (IsMeetingServiceUrl(content_base) && IsMeetingServiceUrl(uri_base)) return true;
  if (IsVideoServiceUrl(content_base) && IsVideoServiceUrl(uri_base)) return true;
  if (IsSameSite(mivora_host, uri_host) || IsSameSite(content_host, uri_host)) return true;

  if (uri_base.size() > content_base.size() && uri_base.starts_with(content_base) &&
      uri_base[content_base.size()] == '/') {
    return true;
  }
  if (IsAllowedResourceHost(uri_host)) return true;

  // Direct pages and videos may move between the domains of one video CDN.
  if (contentType != "url_direct" && contentType != "video") return false;
  // A host is in a family when either of the family's two needles is found in it; both hosts must
  // be in the same family.
  return (ContainsAny(content_host, kVideoCdnFamilyA) && ContainsAny(uri_host, kVideoCdnFamilyA)) ||
         (ContainsAny(content_host, kVideoCdnFamilyB) && ContainsAny(uri_host, kVideoCdnFamilyB));
}

NewWindowAction DecideNewWindow(std::string_view uri, platform::WindowKind window,
                                std::string_view contentUrl, std::string_view contentType,
                                std::string_view apiBaseUrl) {
  const std::string lower = AsciiLower(uri.substr(0, kHttps.size()));
  if (!lower.starts_with(kHttps) && !lower.starts_with(kHttp)) return NewWindowAction::kRefuse;
  // A web address that yields no host is refused before any window rule looks at it.
  if (LenientHostOf(uri).empty()) return NewWindowAction::kRefuse;
  // The init window takes any web address in the view itself; the content checks below apply to
  // the player only.
  if (window == platform::WindowKind::kInit) return NewWindowAction::kNavigate;
  // Checked before the navigation rule, which would also allow this same address but would show
  // the lesson bare instead of the embed page.
  if (ChoosePresentation(contentType) == Presentation::kEmbedPage &&
      CutQueryAndFragment(uri) == CutQueryAndFragment(contentUrl)) {
    return NewWindowAction::kShowContentAgain;
  }
  return PlayerNavigationAllowed(uri, contentUrl, contentType, apiBaseUrl)
             ? NewWindowAction::kNavigate
             : NewWindowAction::kRefuse;
}

std::optional<std::string> LearnMivoraOrigin(std::string_view uri, std::string_view currentBase) {
  const std::string host = StrictHostOf(uri);
  if (host.empty()) return std::nullopt;
  const std::string& primary = PrimaryMivoraDomain();
  // The primary domain itself and meeting-service hosts are never learned as the base.
  if (host == primary || IsMeetingServiceHost(host)) return std::nullopt;

  // Only a base that is unknown or still the primary domain is replaced: once
  // a tenant's origin is learned it stays.
  const std::string base_host = StrictBaseHostOf(currentBase);
  if (!base_host.empty() && base_host != primary) return std::nullopt;

  // A local platform is learned only where no platform is known: a page of
  // the primary domain cannot make a listener on the learner's machine the
  // platform.
  if (IsLoopbackHost(host) && !base_host.empty()) return std::nullopt;

  // Plain http is accepted only for a loopback host; every other origin must be https, and any
  // other scheme learns nothing.
  const std::string lower = AsciiLower(uri);
  std::size_t scheme_size = 0;
  if (lower.starts_with(kHttps)) {
    scheme_size = kHttps.size();
  } else if (lower.starts_with(kHttp) && IsLoopbackHost(host)) {
    scheme_size = kHttp.size();
  } else {
    return std::nullopt;
  }
  const std::size_t end = uri.find_first_of("/?#\\", scheme_size);
  std::string origin(uri.substr(0, end));
  if (origin.empty()) return std::nullopt;
  return origin;
}

ResourceDecision DecideResourceRequest(const ResourceRequest& request,
                                       const PreflightCheck& preflight) {
  const std::string_view uri = request.uri;
  const std::string_view base = request.apiBaseUrl;
  // Checked first, so an insecure platform URL is refused before any pin check or header work.
  if (IsInsecureMivoraUrl(uri, base)) return Block(platform::RefusalReason::kHttpsRequired);

  // Only https URLs are pin-checked here; any other scheme goes straight on to the header rules.
  if (AsciiLower(uri.substr(0, kHttps.size())) == kHttps) {
    const HostAndPort target = StrictHostAndPortOf(uri);
    // A URL without a usable host is malformed, not intercepted: it is blocked
    // without the pin-failure report, which would end the program.
    if (target.host.empty()) return Block(platform::RefusalReason::kBlocked);
    // With no preflight every https host counts as passed, and its pins are met in the
    // connection's handshake instead.
    const PinVerdict pins = preflight ? preflight(target.host, target.port) : PinVerdict::kPassed;
    if (pins == PinVerdict::kChainRefused) {
      ResourceDecision decision = Block(platform::RefusalReason::kBlocked);
      decision.reportPinFailure = true;
      decision.pinFailureHost = target.host;
      return decision;
    }
    if (pins != PinVerdict::kPassed) {
      // Nothing unverified is sent, but nothing shows interception either.
      return Block(platform::RefusalReason::kUnreachable);
    }
  }

  ResourceDecision decision;
  // A platform request gets "desktop-app" first and then the identification headers, in that
  // order; any other request is marked to lose them.
  const bool mivora = IsMivoraUrl(uri, base);
  if (mivora) {
    decision.headers.push_back({"desktop-app", "true"});
    AddIdentification(decision.headers, request.deviceKey, request.deviceName);
  } else {
    decision.removeIdentification = true;
  }

  // The player adds only a Referer, and only for the video service; the init window adds its two
  // headers, and only to the platform.
  if (request.window == platform::WindowKind::kPlayer) {
    // The video service refuses embedded playback without a referring site.
    if (IsVideoServiceUrl(uri)) {
      std::string_view referer = base;
      if (referer.ends_with('/')) referer.remove_suffix(1);
      if (!referer.empty()) decision.headers.push_back({"Referer", std::string(referer)});
    }
  } else if (mivora) {
    const MivoraHeaders& h = Headers();
    decision.headers.push_back({h.init1Name, h.init1Value});
    decision.headers.push_back({h.init2Name, h.init2Value});
  }
  return decision;
}

NavigatePlan PlanNavigate(std::string_view url, std::string_view apiBaseUrl,
                          std::string_view deviceKey, std::string_view deviceName) {
  NavigatePlan plan;
  // An insecure platform URL is dropped; a platform URL gets the navigation header first, then the
  // identification headers; anything else stays kPlain with no headers.
  if (IsInsecureMivoraUrl(url, apiBaseUrl)) {
    plan.kind = NavigatePlan::Kind::kDrop;
  } else if (IsMivoraUrl(url, apiBaseUrl)) {
    plan.kind = NavigatePlan::Kind::kWithHeaders;
    const MivoraHeaders& h = Headers();
    plan.headers.push_back({h.navigateName, h.navigateValue});
    AddIdentification(plan.headers, deviceKey, deviceName);
  }
  return plan;
}

}  // namespace tavrin
