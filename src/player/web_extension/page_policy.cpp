#include "player/web_extension/page_policy.h"

namespace tavrin::web_extension {

void MainFrameTracker::MainFrameStarted(std::string uri) {
  // The address is announced again once a redirect or the load is done; the
  // document it names has already been requested then.
  if (uri == document_) return;
  expected_ = std::move(uri);
  expecting_ = true;
}

bool MainFrameTracker::IsMainDocument(std::string_view uri,
                                      std::optional<std::string_view> redirectedFrom) {
  if (redirectedFrom) {
    if (document_.empty() || *redirectedFrom != document_) return false;
  } else if (!expecting_ || uri != expected_) {
    return false;
  }
  expecting_ = false;
  document_ = std::string(uri);
  return true;
}

PagePolicy::PagePolicy(StartData start, PinChecker pinCheck)
    : start_(std::move(start)), pin_check_(std::move(pinCheck)) {}

RequestVerdict PagePolicy::Decide(MainFrameTracker& page, std::string_view uri,
                                  std::optional<std::string_view> redirectedFrom) {
  RequestVerdict verdict;
  if (page.IsMainDocument(uri, redirectedFrom)) {
    if (start_.window == WindowKind::kInit) {
      if (std::optional<std::string> origin = LearnPlatformOrigin(uri, start_.apiBaseUrl)) {
        start_.apiBaseUrl = *origin;
        verdict.learnedOrigin = std::move(*origin);
      }
    } else if (!PlayerNavigationAllowed(uri, start_.contentUrl, start_.contentType,
                                        start_.apiBaseUrl)) {
      verdict.refused = true;
      verdict.answerUri = kRefusedNavigation;
      return verdict;
    }
  }

  std::string intercepted_host;
  const PreflightCheck preflight = [this, &intercepted_host](const std::string& host,
                                                             std::uint16_t port) {
    if (!pin_check_) return false;
    switch (pin_check_(host, port)) {
      case PinCheck::kPassed:
        return true;
      case PinCheck::kIntercepted:
        intercepted_host = host;
        return false;
      case PinCheck::kFailed:
        return false;
    }
    return false;
  };
  const ResourceRequest request{uri, start_.apiBaseUrl, start_.window, start_.deviceKey,
                                start_.deviceName};
  ResourceDecision decision = DecideResourceRequest(request, preflight);
  if (decision.kind == ResourceDecision::Kind::kBlock) {
    verdict.refused = true;
    verdict.answerUri =
        decision.reason == "HTTPS required" ? kRefusedHttpsRequired : kRefusedBlocked;
    // An intercepted primary-domain host ends the program with its own code,
    // before any pin-failure report could.
    if (!intercepted_host.empty()) {
      verdict.pinMismatchHost = std::move(intercepted_host);
    } else if (decision.reportPinFailure) {
      verdict.pinFailureHost = std::move(decision.pinFailureHost);
    }
    return verdict;
  }
  verdict.headers = std::move(decision.headers);
  return verdict;
}

}  // namespace tavrin::web_extension
