// Decisions of the web host's navigation and request handlers, as pure
// functions of the URL texts and the values passed in. The web host and its
// web-process extension only apply what these return.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/pinning.h"
#include "platform/request_refusal.h"
#include "platform/web_view_types.h"

namespace tavrin {

// The player may go to a URI when it is the content itself (query and
// fragment aside), below the content's path, on the platform's or the
// content's site, on the same meeting or video service as the content, on an
// allowed resource host, or, for "url_direct" and "video" content, within the
// content's video CDN family. "about:blank" is always allowed.
bool PlayerNavigationAllowed(std::string_view uri, std::string_view contentUrl,
                             std::string_view contentType, std::string_view apiBaseUrl);

// What a page's request for a new window leads to. No window ever opens.
enum class NewWindowAction {
  kRefuse,
  // The view itself goes to the address, under the window's rules.
  kNavigate,
  // The address is the lesson shown in the program's embed page: the page is
  // shown again, not the lesson bare in its place.
  kShowContentAgain,
};

// Only a web address (http or https) may be opened, and in the player only
// where its navigation rule allows: a script, data, blob, local or blank
// target would run or show in the lesson's page itself.
NewWindowAction DecideNewWindow(std::string_view uri, platform::WindowKind window,
                                std::string_view contentUrl, std::string_view contentType,
                                std::string_view apiBaseUrl);

// The init window learns the platform origin from the pages the user opens:
// the new API base URL, or nothing when the current one stays.
std::optional<std::string> LearnMivoraOrigin(std::string_view uri, std::string_view currentBase);

struct ResourceRequest {
  std::string_view uri;
  std::string_view apiBaseUrl;
  platform::WindowKind window = platform::WindowKind::kPlayer;
  std::string_view deviceKey;
  std::string_view deviceName;
};

// A pin check of an HTTPS host and port made before a request. Without one
// none is made: the connection's own handshake meets the pins (the engine's
// connections are checked there, see platform/engine_tls_checks.h).
using PreflightCheck = std::function<PinVerdict(const std::string& host, std::uint16_t port)>;

struct ResourceDecision {
  enum class Kind { kAllow, kBlock };
  Kind kind = Kind::kAllow;
  // kBlock: why (kHttpsRequired, kBlocked, or kUnreachable when the host
  // could not be reached for its pin check); AnswerTo says what is answered.
  platform::RefusalReason reason = platform::RefusalReason::kBlocked;
  // kBlock because the host presented a chain outside its pins: report it
  // (ends the program).
  bool reportPinFailure = false;
  std::string pinFailureHost;
  // kAllow: request headers to set, in this order.
  std::vector<platform::RequestHeader> headers;
  // kAllow to a host outside the platform: the identification headers a
  // request may still carry (from the request it was redirected from, or set
  // by the program) are removed.
  bool removeIdentification = false;
};

// Every header that identifies the device or the program to the platform:
// "desktop-app", the six identification headers, the program's navigation
// header and the init window's two headers. Names as sent.
const std::vector<std::string>& IdentificationHeaderNames();

// Every request of either window, redirects included: plain HTTP to the
// platform is refused, an HTTPS URL without a usable host too, HTTPS hosts
// must pass the pin check when one is given, platform requests
// get the identification headers and every other request loses them, the
// player sends the platform as Referer to the video service and the init
// window marks its platform requests.
ResourceDecision DecideResourceRequest(const ResourceRequest& request,
                                       const PreflightCheck& preflight);

// A navigation the program starts itself.
struct NavigatePlan {
  enum class Kind {
    kDrop,         // plain HTTP to the platform: never opened
    kPlain,        // an ordinary navigation
    kWithHeaders,  // a GET request carrying `headers`
  };
  Kind kind = Kind::kPlain;
  std::vector<platform::RequestHeader> headers;
};
NavigatePlan PlanNavigate(std::string_view url, std::string_view apiBaseUrl,
                          std::string_view deviceKey, std::string_view deviceName);

}  // namespace tavrin
