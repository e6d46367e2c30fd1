/*
 * Decides whether a refused chain belongs to the platform's primary domain, and builds the
 * diagnostic reason strings reported for it.
 */
#include "net/interception.h"

#include "common/mivora_constants.h"
#include "common/text.h"

namespace tavrin {

namespace {
constexpr std::size_t kMaxReasonChars = 100;
}  // namespace

bool IsMivoraInterception(std::string_view host) {
  return EndsWith(AsciiLower(host), constants::kMivoraDomain0.Reveal());
}

std::string InterceptionReason(std::string_view host) {
  return "SSL_" + std::string(host);
}

std::string PagePinFailureReason(std::string_view host) {
  std::string reason = "MITM_PIN_" + std::string(host);
  // Only page reasons are cut; InterceptionReason keeps the full host.
  if (reason.size() > kMaxReasonChars) reason.resize(kMaxReasonChars);
  return reason;
}

}  // namespace tavrin
