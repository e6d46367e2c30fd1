// The request policy of one web process, as plain logic: the extension's
// send-request handler feeds it each request and applies the verdict. It adds
// to the resource decision what only the web process can know: whether a
// request loads the main frame's document, where the window's navigation rule
// (player) or origin learning (init window) applies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/web_extension_protocol.h"
#include "player/navigation_policy.h"

namespace tavrin::web_extension {

// Tells the main frame's document requests from all others. The engine
// announces a main-frame load (its address) before the document's request,
// and a redirect of that request names the address it came from.
class MainFrameTracker {
 public:
  // The main frame began loading uri.
  void MainFrameStarted(std::string uri);
  // Whether this request (following a redirect from redirectedFrom, if any)
  // loads the main frame's document.
  bool IsMainDocument(std::string_view uri, std::optional<std::string_view> redirectedFrom);

 private:
  std::string expected_;
  bool expecting_ = false;
  std::string document_;
};

// Whether a page may load from the URI's scheme: the web's (http, https),
// data:, blob: and about: documents, and the engine's own PDF viewer.
// Everything else (file:, the toolkit's resource:, any other scheme) reads
// local things and is refused in every frame.
bool IsPageLoadableScheme(std::string_view uri);

// What the web process knows of a request besides its address.
struct RequestTraits {
  // A synchronous load (a synchronous XMLHttpRequest): the engine follows its
  // redirects itself, and they never come back to the policy.
  bool synchronous = false;
  // The request asks for a style sheet transform (its Accept names XSL): the
  // transform's own loads are synchronous and unseen too.
  bool transformStylesheet = false;
};

// Whether a request's Accept header asks for an XSL style sheet.
bool AcceptsStylesheetTransform(std::string_view accept);

struct RequestVerdict {
  bool refused = false;
  // Refused: the address the request is answered from instead.
  std::string answerUri;
  // Allowed: request headers to remove, then headers to set, in order.
  std::vector<std::string> removeHeaders;
  std::vector<RequestHeader> headers;
  // To tell the host (empty when there is nothing to tell): a host that
  // presented a chain outside its pins, the init window's new origin.
  std::string pinFailureHost;
  std::string learnedOrigin;
};

class PagePolicy {
 public:
  PagePolicy(StartData start, PreflightCheck pinCheck);

  void SetApiBase(std::string base) { start_.apiBaseUrl = std::move(base); }
  const std::string& ApiBase() const { return start_.apiBaseUrl; }

  // A synchronous request is sent, but without any identification, even to
  // the platform: a redirect could take the headers anywhere unseen. Style
  // sheet transforms are refused.
  RequestVerdict Decide(MainFrameTracker& page, std::string_view uri,
                        std::optional<std::string_view> redirectedFrom, RequestTraits traits = {});

 private:
  StartData start_;
  PreflightCheck pin_check_;
};

}  // namespace tavrin::web_extension
