#include "player/web_extension/page_policy.h"

#include <array>

#include "common/text.h"

namespace tavrin::web_extension {

namespace {

constexpr std::array<std::string_view, 6> kPageLoadableSchemes = {
    "http", "https", "data", "blob", "about", "webkit-pdfjs-viewer"};

}  // namespace

bool IsPageLoadableScheme(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = AsciiLower(uri.substr(0, colon));
  for (const std::string_view allowed : kPageLoadableSchemes) {
    if (scheme == allowed) return true;
  }
  return false;
}

bool AcceptsStylesheetTransform(std::string_view accept) {
  const std::string lower = AsciiLower(accept);
  return lower.find("text/xsl") != std::string::npos ||
         lower.find("application/xslt+xml") != std::string::npos;
}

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

PagePolicy::PagePolicy(StartData start, PreflightCheck pinCheck)
    : start_(std::move(start)), pin_check_(std::move(pinCheck)) {}

RequestVerdict PagePolicy::Decide(MainFrameTracker& page, std::string_view uri,
                                  std::optional<std::string_view> redirectedFrom,
                                  RequestTraits traits) {
  RequestVerdict verdict;
  const bool main_document = page.IsMainDocument(uri, redirectedFrom);
  if (traits.transformStylesheet && !main_document) {
    verdict.refused = true;
    verdict.answerUri = kRefusedBlocked;
    return verdict;
  }
  if (!IsPageLoadableScheme(uri)) {
    // The engine may have rewritten the address it announced (a file: URL
    // loses its host), so the host, which sees the response, decides
    // whether this was the page.
    verdict.refused = true;
    verdict.answerUri = kRefusedLocal;
    return verdict;
  }
  if (main_document) {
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

  const ResourceRequest request{uri, start_.apiBaseUrl, start_.window, start_.deviceKey,
                                start_.deviceName};
  ResourceDecision decision = DecideResourceRequest(request, pin_check_);
  if (decision.kind == ResourceDecision::Kind::kBlock) {
    verdict.refused = true;
    if (decision.reason == "HTTPS required") {
      verdict.answerUri = kRefusedHttpsRequired;
    } else if (decision.unreachable && main_document) {
      verdict.answerUri = kRefusedUnreachable;
    } else {
      verdict.answerUri = kRefusedBlocked;
    }
    if (decision.reportPinFailure) verdict.pinFailureHost = std::move(decision.pinFailureHost);
    return verdict;
  }
  if (decision.removeIdentification || traits.synchronous) {
    verdict.removeHeaders = IdentificationHeaderNames();
  }
  verdict.headers = std::move(decision.headers);
  if (traits.synchronous) {
    std::erase_if(verdict.headers, [](const RequestHeader& header) {
      for (const std::string& name : IdentificationHeaderNames()) {
        if (AsciiLower(header.name) == AsciiLower(name)) return true;
      }
      return false;
    });
  }
  return verdict;
}

}  // namespace tavrin::web_extension
