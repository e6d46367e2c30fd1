/*
 * Builds diagnostic codes and reads them back. The plain text has a fixed shape; it is XORed with
 * a 16-byte key and then Base64-encoded. The support side runs the same steps in reverse.
 * XorWithKey serves both directions, since XOR with the same key twice gives the bytes back.
 * ParseDiagnosticText then splits the recovered text into its three fields.
 */
#include "diag/diagnostic_code.h"

#include <charconv>
#include <chrono>

#include "common/codecs.h"
#include "common/scrambled.h"

namespace tavrin {

namespace {

// Support tooling holds the same key; it only keeps the code from being read
// at a glance.
constexpr auto kDiagnosticKey = Scramble("INNGMW-UMLNVXD!N");
static_assert(kDiagnosticKey.size() == 16);

constexpr std::string_view kHead = "ERRDIAG|v1|ts=";
constexpr std::string_view kDeviceField = "|mk=";
constexpr std::string_view kReasonField = "|reason=";
constexpr std::string_view kTail = "|END";

std::string XorWithKey(std::string_view bytes) {
  const std::string key = kDiagnosticKey.Reveal();
  std::string out(bytes);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The key repeats: byte i is XORed with key byte i modulo the key size.
    out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  }
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  // Empty input, or input made only of blanks, gives an empty view.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string BuildDiagnosticPlainText(std::string_view reason, std::string_view deviceKey,
                                     std::int64_t unixSeconds) {
  std::string plain(kHead);
  plain += std::to_string(unixSeconds);
  plain += kDeviceField;
  plain += deviceKey;
  plain += kReasonField;
  plain += reason;
  plain += kTail;
  return plain;
}

std::string BuildDiagnosticCode(std::string_view reason, std::string_view deviceKey,
                                std::int64_t unixSeconds) {
  return Base64Encode(XorWithKey(BuildDiagnosticPlainText(reason, deviceKey, unixSeconds)));
}

std::string BuildDiagnosticCode(std::string_view reason, std::string_view deviceKey) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return BuildDiagnosticCode(reason, deviceKey, static_cast<std::int64_t>(seconds));
}

std::string DecodeDiagnosticCode(std::string_view code) {
  // Trimming first keeps surrounding white space from a pasted code out of Base64Decode.
  return XorWithKey(Base64Decode(TrimBlanks(code)));
}

std::optional<DiagnosticRecord> ParseDiagnosticText(std::string_view plain) {
  if (!plain.starts_with(kHead) || !plain.ends_with(kTail)) return std::nullopt;
  // Passing both checks means at least 18 bytes, because head and tail cannot overlap, so this
  // subtraction cannot wrap.
  std::string_view rest = plain.substr(kHead.size(), plain.size() - kHead.size() - kTail.size());

  // The device key is Base64 and holds no "|"; the reason may.
  const auto device_at = rest.find(kDeviceField);
  if (device_at == std::string_view::npos) return std::nullopt;
  const std::string_view ts_text = rest.substr(0, device_at);
  rest.remove_prefix(device_at + kDeviceField.size());
  const auto reason_at = rest.find(kReasonField);
  if (reason_at == std::string_view::npos) return std::nullopt;

  DiagnosticRecord record;
  const char* const ts_end = ts_text.data() + ts_text.size();
  const auto parsed = std::from_chars(ts_text.data(), ts_end, record.ts);
  // from_chars must consume the whole field, so an empty stamp or "12a" is refused; a leading
  // minus is accepted.
  if (ts_text.empty() || parsed.ec != std::errc() || parsed.ptr != ts_end) return std::nullopt;
  record.mk = std::string(rest.substr(0, reason_at));
  if (record.mk.find('|') != std::string::npos) return std::nullopt;
  // Everything after the first "|reason=" is the reason: "ERRDIAG|v1|ts=42|mk=ab|reason=x|y|END"
  // gives ts 42, mk "ab" and reason "x|y".
  record.reason = std::string(rest.substr(reason_at + kReasonField.size()));
  return record;
}

}  // namespace tavrin
