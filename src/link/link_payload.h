// The offline half of launch-link parsing: decoding and splitting the link,
// opening its three envelopes, and mapping the resolved content onto the
// application record. The content request and the direct-page script fetch
// are done by the caller between these steps.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class AppContext;
struct ContentRecord;

// Failure reasons of link parsing, all in one place. Every reason other than
// one beginning with kServerPrefix ends up in a diagnostic code.
namespace link_reason {
inline constexpr std::string_view kUnknownError = "unknown_error";
inline constexpr std::string_view kSplitFailedPrefix = "split_failed_parts_";
inline constexpr std::string_view kDecryptFailedEmpty = "decrypt_failed_empty_strings";
inline constexpr std::string_view kServerPrefix = "server:";
inline constexpr std::string_view kApiContentDataFailed = "api_content_data_failed";
inline constexpr std::string_view kExceptionPrefix = "exception_";
inline constexpr std::string_view kUnknownException = "unknown_exception";

// "split_failed_parts_" + the field count.
std::string SplitFailed(std::size_t fieldCount);
// "server:" + errorText, or "api_content_data_failed" when errorText is empty.
std::string ContentRequestFailed(std::string_view errorText);
// "exception_" + the error's text, or "unknown_exception" for an error
// without one.
std::string FromException(std::exception_ptr error);
}  // namespace link_reason

// The three decrypted link fields; all non-empty once produced.
struct LinkPayload {
  std::string credential;
  std::string contentLinkId;
  std::string server;
};

// The 32-byte envelope key, built from its scrambled block. The bytes are
// wiped when the holder goes away, whichever way the caller leaves.
class EnvelopeKey {
 public:
  ~EnvelopeKey();
  EnvelopeKey(const EnvelopeKey&) = delete;
  EnvelopeKey& operator=(const EnvelopeKey&) = delete;

  std::string_view Bytes() const { return {bytes_.data(), bytes_.size()}; }

 private:
  friend EnvelopeKey BuildEnvelopeKey();
  EnvelopeKey();

  std::array<char, 32> bytes_;
};

EnvelopeKey BuildEnvelopeKey();

// Decodes %XY escapes byte-wise. XY is read like a hexadecimal stream
// extraction: leading blanks are skipped, a sign is accepted and reading
// stops at the first non-hex character; either way both characters are
// consumed. When nothing is read (no digit, or a bare "0x" prefix) the '%'
// is kept and decoding goes on after it. '+' stays '+'. Invalid UTF-8 in the
// result becomes U+FFFD.
std::string PercentDecode(std::string_view link);

// Splits like a line reader with `delimiter` as line end: empty fields
// between delimiters count, a delimiter at the end adds no empty field, and
// an empty text has no field.
std::vector<std::string> SplitOn(std::string_view text, char delimiter);

// Percent-decodes the link, turns blanks back into '+', drops everything up
// to and including the first scheme prefix (any letter case), then strips
// '/' and '\' from both ends.
std::string PrepareLinkText(std::string_view link);

// PrepareLinkText, then the ':'-separated fields; fewer than three sets
// `reason` and gives nothing. Fields after the third are kept but unused.
std::optional<std::vector<std::string>> SplitLinkFields(std::string_view link, std::string& reason);

// Opens fields 0, 1 and 2 in that order with the envelope key. An empty
// result sets `reason` and gives nothing; envelope errors are raised.
std::optional<LinkPayload> DecryptLinkPayload(const std::vector<std::string>& fields,
                                              std::string& reason);

// SplitLinkFields followed by DecryptLinkPayload.
std::optional<LinkPayload> ReadLinkPayload(std::string_view link, std::string& reason);

// What a link resolves to, before it is stored in the application record.
struct ResolvedContent {
  std::string contentUrl;
  std::string contentType;
  std::string watermarkText;
  // Set for video-service content: where its direct-page script is fetched.
  std::optional<std::string> scriptUrl;
};

inline constexpr std::string_view kContentTypeDirect = "url_direct";

// A content link id that is itself an http(s) URL (exact case) is shown as it
// is, without asking the platform.
bool IsDirectLink(std::string_view contentLinkId);
ResolvedContent ResolveDirectLink(std::string_view contentLinkId);

// Maps the platform's record onto the content to show. apiBaseUrl goes into
// the origin of rewritten video-service URLs.
ResolvedContent ResolveContentRecord(const ContentRecord& record, std::string_view apiBaseUrl);

// Script URL prefix + embedScriptId in decimal.
std::string BuildScriptUrl(std::int32_t embedScriptId);

// Writes contentUrl, contentType and watermarkText; directPageScript is left
// to the script fetch.
void StoreResolvedContent(const ResolvedContent& content, AppContext& context);

}  // namespace tavrin
