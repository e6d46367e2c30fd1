// Diagnostic codes: a time stamp, the device key and a failure reason packed
// into a short text the user can send to support, who turn it back into plain
// text with the same key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// "ERRDIAG|v1|ts=<seconds>|mk=<device key>|reason=<reason>|END". A "|" inside
// the reason is not escaped; the reason runs up to the final "|END".
std::string BuildDiagnosticPlainText(std::string_view reason, std::string_view deviceKey,
                                     std::int64_t unixSeconds);

// Base64 of the plain text XORed with the fixed 16-byte key.
std::string BuildDiagnosticCode(std::string_view reason, std::string_view deviceKey,
                                std::int64_t unixSeconds);

// Same, stamped with the current system time.
std::string BuildDiagnosticCode(std::string_view reason, std::string_view deviceKey);

// Support side: Base64-decode and XOR back. Surrounding white space is
// ignored. Never fails; a text that is not a code decodes to garbage, which
// ParseDiagnosticText then refuses.
std::string DecodeDiagnosticCode(std::string_view code);

struct DiagnosticRecord {
  std::int64_t ts = 0;
  std::string mk;
  std::string reason;
};

// Splits a decoded plain text into its fields; nothing when it does not have
// the exact shape above.
std::optional<DiagnosticRecord> ParseDiagnosticText(std::string_view plain);

}  // namespace tavrin
