/*
 * Wraps the navigation policy in one object per window: RequestPolicy keeps the window's start
 * data, whose API base changes as the init window learns an origin or SetApiBase is called, and
 * turns each engine request into a verdict. Decide runs the stylesheet and scheme checks, then the
 * main-frame rule of the window kind, then DecideResourceRequest, and last strips identification
 * from synchronous requests.
 */
#include "player/request_policy.h"

#include "common/text.h"

namespace tavrin {

namespace {

RequestVerdict Refused(platform::RefusalReason reason) {
  RequestVerdict verdict;
  verdict.refusal = reason;
  return verdict;
}

}  // namespace

RequestPolicy::RequestPolicy(platform::web_extension::StartData start, PreflightCheck pinCheck)
    : start_(std::move(start)), pin_check_(std::move(pinCheck)) {}

RequestVerdict RequestPolicy::Decide(const PageRequest& request) {
  const std::string_view uri = request.uri;
  const bool main_document = request.mainDocument;
  // A stylesheet transform is allowed only for the main document; for any other request it is
  // refused before every other rule.
  if (request.transformStylesheet && !main_document)
    return Refused(platform::RefusalReason::kBlocked);
  // The engine may have rewritten the address it announced (a file: URL
  // loses its host), so the host, which sees the response, decides whether
  // this was the page.
  if (!IsPageLoadableScheme(uri)) return Refused(platform::RefusalReason::kLocal);

  RequestVerdict verdict;
  if (main_document) {
    if (start_.window == platform::WindowKind::kInit) {
      // The learned origin is stored at once, so the resource decision just below and every later
      // request already treat it as the platform.
      if (std::optional<std::string> origin = LearnMivoraOrigin(uri, start_.apiBaseUrl)) {
        start_.apiBaseUrl = *origin;
        verdict.learnedOrigin = std::move(*origin);
      }
    } else if (!PlayerNavigationAllowed(uri, start_.contentUrl, start_.contentType,
                                        start_.apiBaseUrl)) {
      return Refused(platform::RefusalReason::kNavigation);
    }
  }

  const ResourceRequest resource{uri, start_.apiBaseUrl, start_.window, start_.deviceKey,
                                 start_.deviceName};
  ResourceDecision decision = DecideResourceRequest(resource, pin_check_);
  if (decision.kind == ResourceDecision::Kind::kBlock) {
    // Only the main frame's document has an offline page to show instead.
    verdict.refusal = decision.reason == platform::RefusalReason::kUnreachable && !main_document
                          ? platform::RefusalReason::kBlocked
                          : decision.reason;
    if (decision.reportPinFailure) verdict.pinFailureHost = std::move(decision.pinFailureHost);
    return verdict;
  }
  // A synchronous request lists every identification name for removal and, below, drops any such
  // header from the added ones, compared case-insensitively, so even a platform request goes out
  // unidentified.
  if (decision.removeIdentification || request.synchronous) {
    verdict.removeHeaders = IdentificationHeaderNames();
  }
  verdict.identified = !decision.removeIdentification && !request.synchronous;
  verdict.headers = std::move(decision.headers);
  if (request.synchronous) {
    std::erase_if(verdict.headers, [](const platform::RequestHeader& header) {
      for (const std::string& name : IdentificationHeaderNames()) {
        if (AsciiLower(header.name) == AsciiLower(name)) return true;
      }
      return false;
    });
  }
  return verdict;
}

std::unique_ptr<platform::PageRequestPolicy> MakePageRequestPolicy(
    const platform::web_extension::StartData& start) {
  // An empty PreflightCheck, so DecideResourceRequest counts every https host as passed.
  return std::make_unique<RequestPolicy>(start, PreflightCheck());
}

}  // namespace tavrin
