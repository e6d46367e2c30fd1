// The request policy of a window's pages, as plain logic for any engine: the
// engine's request hook describes each request (the engine tells which one
// loads the main frame's document) and applies the verdict. It adds to the
// resource decision the main-frame rules of the window kinds: the player's
// navigation rule and the init window's origin learning.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_requests.h"
#include "platform/request_refusal.h"
#include "platform/web_view_types.h"
#include "player/navigation_policy.h"

namespace tavrin {

using platform::AcceptsStylesheetTransform;
using platform::IsPageLoadableScheme;

using platform::PageRequest;
using platform::RequestVerdict;

class RequestPolicy final : public platform::PageRequestPolicy {
 public:
  RequestPolicy(platform::web_extension::StartData start, PreflightCheck pinCheck);

  void SetApiBase(std::string base) override { start_.apiBaseUrl = std::move(base); }
  const std::string& ApiBase() const { return start_.apiBaseUrl; }

  // A synchronous request is sent, but without any identification, even to
  // the platform: a redirect could take the headers anywhere unseen. Style
  // sheet transforms are refused.
  RequestVerdict Decide(const PageRequest& request) override;

 private:
  platform::web_extension::StartData start_;
  PreflightCheck pin_check_;
};

// The policy of a view whose engine asks the program's own process about each
// request. No pre-flight: every connection to a pinned host is checked in its
// own handshake.
std::unique_ptr<platform::PageRequestPolicy> MakePageRequestPolicy(
    const platform::web_extension::StartData& start);

}  // namespace tavrin
