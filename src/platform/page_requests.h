// A request of a window's pages as the engine describes it, and what the
// window's request policy says of it. The policy itself is the player's
// (player/request_policy.h); an engine whose requests reach the program's
// own process asks it through PageRequestPolicy, one per view, made from
// the pages' start data.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/request_refusal.h"
#include "platform/web_view_types.h"

namespace tavrin::platform {

// Whether a page may load from the URI's scheme: the web's (http, https),
// data:, blob: and about: documents, and the engine's own PDF viewer.
// Everything else (file:, the toolkit's resource:, any other scheme) reads
// local things and is refused in every frame.
bool IsPageLoadableScheme(std::string_view uri);

// Whether a request's Accept header asks for an XSL style sheet.
bool AcceptsStylesheetTransform(std::string_view accept);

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
  std::optional<RefusalReason> refusal;
  // Allowed: request headers to remove, then headers to set, in order.
  std::vector<std::string> removeHeaders;
  std::vector<RequestHeader> headers;
  // The headers set carry the platform's identification: the request may go
  // only where no redirect can take them along unseen.
  bool identified = false;
  // To tell the host (empty when there is nothing to tell): a host that
  // presented a chain outside its pins, the init window's new origin.
  std::string pinFailureHost;
  std::string learnedOrigin;
};

class PageRequestPolicy {
 public:
  virtual ~PageRequestPolicy() = default;
  virtual RequestVerdict Decide(const PageRequest& request) = 0;
  // The init window's pages moved the platform to another origin.
  virtual void SetApiBase(std::string base) = 0;
};

// Makes the policy of a view's pages from their start data.
using PageRequestPolicyMaker =
    std::function<std::unique_ptr<PageRequestPolicy>(const web_extension::StartData& start)>;

}  // namespace tavrin::platform
