// The request policy of a window's pages, as plain logic for any engine: the
// engine's request hook describes each request (the engine tells which one
// loads the main frame's document) and applies the verdict. It adds to the
// resource decision the main-frame rules of the window kinds: the player's
// navigation rule and the init window's origin learning.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/request_refusal.h"
#include "platform/web_view_types.h"
#include "player/navigation_policy.h"

namespace tavrin {

// Whether a page may load from the URI's scheme: the web's (http, https),
// data:, blob: and about: documents, and the engine's own PDF viewer.
// Everything else (file:, the toolkit's resource:, any other scheme) reads
// local things and is refused in every frame.
bool IsPageLoadableScheme(std::string_view uri);

// Whether a request's Accept header asks for an XSL style sheet.
bool AcceptsStylesheetTransform(std::string_view accept);

// A request as the engine describes it.
struct PageRequest {
  std::string_view uri;
  // It loads the main frame's document (a redirect of it too).
  bool mainDocument = false;
  // A synchronous load (a synchronous XMLHttpRequest): the engine follows its
  // redirects itself, and they never come back to the policy.
  bool synchronous = false;
  // The request asks for a style sheet transform (its Accept names XSL): the
  // transform's own loads are synchronous and unseen too.
  bool transformStylesheet = false;
};

struct RequestVerdict {
  // Refused, and why; the engine answers it (AnswerTo) without any network.
  std::optional<platform::RefusalReason> refusal;
  // Allowed: request headers to remove, then headers to set, in order.
  std::vector<std::string> removeHeaders;
  std::vector<platform::RequestHeader> headers;
  // To tell the host (empty when there is nothing to tell): a host that
  // presented a chain outside its pins, the init window's new origin.
  std::string pinFailureHost;
  std::string learnedOrigin;
};

class RequestPolicy {
 public:
  RequestPolicy(platform::web_extension::StartData start, PreflightCheck pinCheck);

  void SetApiBase(std::string base) { start_.apiBaseUrl = std::move(base); }
  const std::string& ApiBase() const { return start_.apiBaseUrl; }

  // A synchronous request is sent, but without any identification, even to
  // the platform: a redirect could take the headers anywhere unseen. Style
  // sheet transforms are refused.
  RequestVerdict Decide(const PageRequest& request);

 private:
  platform::web_extension::StartData start_;
  PreflightCheck pin_check_;
};

}  // namespace tavrin
