// The platform's host rules: which hosts are the platform, a meeting service
// or an allowed media host. Pure functions; every decision is made again from
// the URL text on each call (with the readers of common/url_reading.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/url_reading.h"

namespace tavrin {

// --- Third-party services ---------------------------------------------------------
// The embedded video service: its main domain, short-link domain and the web
// host that serves embed pages.
inline constexpr std::string_view kVideoServiceDomain = "youtube.com";
inline constexpr std::string_view kVideoServiceShortDomain = "youtu.be";
inline constexpr std::string_view kVideoServiceEmbedHost = "www.youtube.com";
// The meeting service whose links are recognised by URL.
inline constexpr std::string_view kMeetingServiceDomain = "zoom.us";

// --- Host lists (all lower case) -------------------------------------------------------
inline constexpr std::array<std::string_view, 2> kLoopbackHosts = {"localhost", "127.0.0.1"};

inline constexpr std::array<std::string_view, 7> kMeetingServiceDomains = {
    "zoom.us",         "zoom.com",
    "zoomgov.com",     "zoomusercontent.com",
    "meet.google.com", "teams.microsoft.com",
    "teams.live.com",
};

// Meeting sites that may use camera and microphone: the meeting domains
// without the user-content one, which only serves files.
inline constexpr std::array<std::string_view, 6> kMediaPermissionDomains = {
    "zoom.us",        "zoom.com", "zoomgov.com", "meet.google.com", "teams.microsoft.com",
    "teams.live.com",
};

// Two families of video delivery domains; content on one domain of a family
// may move to the other one.
inline constexpr std::array<std::string_view, 2> kVideoCdnFamilyA = {"videodelivery.net",
                                                                     "bunnycdn.com"};
inline constexpr std::array<std::string_view, 2> kVideoCdnFamilyB = {"jwpcdn.com", "jwplayer.com"};

// The platform's own domains, revealed from their scrambled form on first use;
// the first is the primary domain.
const std::array<std::string, 3>& MivoraDomains();
const std::string& PrimaryMivoraDomain();

// The 39 hosts that pages may load media and storage resources from: the
// platform domains first, then the third-party ones. Built once.
const std::vector<std::string>& AllowedResourceHosts();

// --- Predicates (base is the API base URL, which may lack a scheme) -------------------------
bool IsLoopbackHost(std::string_view host);
// Whether the API base URL names a loopback host (a platform on this machine).
bool IsLoopbackBase(std::string_view base);
bool IsMeetingServiceHost(std::string_view host);
// A loopback URL is the platform's, and may use camera and microphone, only
// while the base is loopback too.
bool IsMivoraUrl(std::string_view url, std::string_view base);
bool IsInsecureMivoraUrl(std::string_view url, std::string_view base);
bool IsMediaPermissionAllowed(std::string_view url, std::string_view base);
bool IsAllowedResourceHost(std::string_view host);

}  // namespace tavrin
