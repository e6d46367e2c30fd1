/*
 * Ties the pin table to network checks. ChainMatchesPins decides whether a presented chain fits a
 * host's rule. PreflightHost sends one HEAD request to a page host with that check attached and
 * records a pass in PinStore. LoadDynamicPins fetches the list and installs it with SetPins, which
 * clears the recorded passes, so every origin is checked again under the new rules.
 */
#include "net/pinning.h"

#include <chrono>

#include "common/mivora_constants.h"
#include "net/api_client.h"
#include "net/pin_store.h"
#include "platform/https_transport.h"

namespace tavrin {

namespace {

// Page-host pre-flights present themselves as a browser would.
constexpr char kBrowserUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0";

}  // namespace

bool ChainMatchesPins(const std::string& host, const std::vector<std::string>& chainPins) {
  const std::optional<PinEntry> entry = PinStore::Instance().FindPins(host);
  // A rule with no pins imposes nothing, like no rule at all; otherwise one hash of the chain that
  // matches one pin is enough.
  if (!entry || entry->pins.empty()) return true;
  for (const std::string& pin : chainPins) {
    for (const std::string& accepted : entry->pins) {
      if (pin == accepted) return true;
    }
  }
  return false;
}

PinVerdict PreflightHost(const std::string& host, std::uint16_t port) {
  // Rejected before any lookup or connection, so nothing is recorded for them.
  if (host.empty() || port == 0) return PinVerdict::kUnreachable;
  // The same text as PinStore::ValidationKey(host, port), so it matches keys marked elsewhere.
  const std::string key = host + ":" + std::to_string(port);
  PinStore& store = PinStore::Instance();
  if (store.IsValidated(key)) return PinVerdict::kPassed;
  const std::optional<PinEntry> entry = store.FindPins(host);
  // Hosts without pins are marked at once, with no connection made.
  if (!entry || entry->pins.empty()) {
    store.MarkValidated(key);
    return PinVerdict::kPassed;
  }
  // The session's four timeouts are all 3 s.
  const std::chrono::milliseconds three_seconds(3000);
  platform::HttpsSession session(kBrowserUserAgent,
                                 {three_seconds, three_seconds, three_seconds, three_seconds},
                                 ApiClient::kMaxBodyBytes);
  if (!session.valid()) return PinVerdict::kUnreachable;
  std::optional<platform::RequestUrl> root =
      ReadRequestUrl("https://" + host + ":" + std::to_string(port) + "/");
  if (!root) return PinVerdict::kUnreachable;
  platform::TransportRequest request(std::move(*root));
  // Only headers are asked for; the verdict rests on the connection and its chain check, not on
  // any body.
  request.method = "HEAD";
  // Captures host by reference, which holds because Perform runs and finishes within this call.
  request.chain_check = [&host](const std::vector<std::string>& chain) {
    return ChainMatchesPins(host, chain);
  };
  using Outcome = platform::TransportResult::Outcome;
  switch (session.Perform(request).outcome) {
    case Outcome::kOk:
      store.MarkValidated(key);
      return PinVerdict::kPassed;
    // The only failure reported apart from the others. No failure is recorded, so the next call
    // connects again.
    case Outcome::kChainRejected:
      return PinVerdict::kChainRefused;
    case Outcome::kSetupFailed:
    case Outcome::kSendFailed:
    case Outcome::kReceiveFailed:
    case Outcome::kBodyTooLarge:
      break;
  }
  return PinVerdict::kUnreachable;
}

Result<void> LoadDynamicPins() {
  Result<std::unique_ptr<ApiClient>> client = ApiClient::Open();
  if (!client) return client.error();
  (*client)->DisableProxy();
  (*client)->SetHeader("X-Secret", constants::kPinListSecret.Reveal());
  // The request carries the header set above. Any failure, including an intercepted connection
  // reported through ErrorOf, returns before the table is touched.
  const ApiResponse response = (*client)->Get(constants::kPinListUrl.Reveal());
  if (!response.success) return ErrorOf(response);
  std::optional<std::vector<PinEntry>> merged = ParsePinList(response.body);
  if (!merged) return MakeError(ErrorCode::kInvalidInput, "the pin list is malformed");
  // Also clears every validated origin and advances the generation.
  PinStore::Instance().SetPins(std::move(*merged));
  return Ok();
}

}  // namespace tavrin
