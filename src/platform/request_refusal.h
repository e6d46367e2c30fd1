// Why the request policy refused a request, and what a page gets in its
// place. The policy decides the reason; each engine answers it its own way
// (the WebKit host re-addresses the request, see web_extension_protocol.h),
// with these statuses and texts.
#pragma once

namespace tavrin::platform {

enum class RefusalReason {
  kHttpsRequired,  // plain HTTP to the platform
  kBlocked,        // a host that failed its pin check, a malformed address, a transform
  kNavigation,     // a main-frame navigation the window's rule refuses: the page stays
  kUnreachable,    // the main frame's document, whose host could not be reached
  kLocal,          // a scheme pages may not load (file: and the like)
};

// The answer in place of a refused request: its HTTP status and reason text.
struct RefusalAnswer {
  int status = 0;
  const char* text = "";
};

constexpr RefusalAnswer AnswerTo(RefusalReason reason) {
  switch (reason) {
    case RefusalReason::kHttpsRequired:
      return {403, "HTTPS required"};
    case RefusalReason::kNavigation:
      // Never shown: the host keeps the page instead.
      return {204, "No Content"};
    case RefusalReason::kBlocked:
    case RefusalReason::kUnreachable:
    case RefusalReason::kLocal:
      break;
  }
  return {403, "Blocked"};
}

}  // namespace tavrin::platform
