#include "link/link_payload.h"

#include <algorithm>

#include "common/app_context.h"
#include "common/platform_constants.h"
#include "common/text.h"
#include "link/content_page.h"
#include "link/content_record.h"
#include "link/envelope.h"

namespace tavrin {

namespace link_reason {

std::string SplitFailed(std::size_t fieldCount) {
  return std::string(kSplitFailedPrefix) + std::to_string(fieldCount);
}

std::string ContentRequestFailed(std::string_view errorText) {
  if (errorText.empty()) return std::string(kApiContentDataFailed);
  return std::string(kServerPrefix) + std::string(errorText);
}

std::string FromException(std::exception_ptr error) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      const char* what = e.what();
      if (what != nullptr && *what != '\0') return std::string(kExceptionPrefix) + what;
    } catch (...) {
    }
  }
  return std::string(kUnknownException);
}

}  // namespace link_reason

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsStreamBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads `digits` the way `stream >> std::hex >> int` does: blanks skipped,
// optional sign, an optional "0x" or "0X" prefix, then hex digits up to the
// first other character. A prefix with no digit after it reads nothing: "0x"
// fails rather than giving 0.
std::optional<int> ReadHexLikeStream(std::string_view digits) {
  std::size_t k = 0;
  while (k < digits.size() && IsStreamBlank(digits[k])) ++k;
  bool negative = false;
  if (k < digits.size() && (digits[k] == '+' || digits[k] == '-')) {
    negative = digits[k] == '-';
    ++k;
  }
  if (k + 1 < digits.size() && digits[k] == '0' && (digits[k + 1] == 'x' || digits[k + 1] == 'X')) {
    k += 2;
  }
  int value = 0;
  bool any = false;
  for (; k < digits.size(); ++k) {
    const int d = HexDigit(digits[k]);
    if (d < 0) break;
    value = value * 16 + d;
    any = true;
  }
  if (!any) return std::nullopt;
  return negative ? -value : value;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decoded escapes may form invalid UTF-8; the link is text, so such bytes
// become U+FFFD as they would on their way through UTF-16.
std::string ToValidUtf8(std::string_view bytes) {
  const std::u16string units = Utf8ToUtf16(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    // Utf8ToUtf16 emits surrogates only as complete pairs.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    AppendUtf8(cp, out);
  }
  return out;
}

bool IsSlash(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

EnvelopeKey::EnvelopeKey() {
  static_assert(constants::kEnvelopeKey.size() == std::tuple_size_v<decltype(bytes_)>);
  const auto& stored = constants::kEnvelopeKey.bytes;
  // Read the mask through a volatile so the optimiser cannot fold the key
  // back into the binary.
  volatile std::uint8_t maskSource = stored[0];
  const std::uint8_t mask = maskSource;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    bytes_[i] = static_cast<char>(stored[i + 1] ^ mask ^ static_cast<std::uint8_t>(i));
  }
}

EnvelopeKey::~EnvelopeKey() {
  // Volatile stores: a dying object's memory is otherwise fair game for
  // dead-store elimination.
  volatile char* bytes = bytes_.data();
  for (std::size_t i = 0; i < bytes_.size(); ++i) bytes[i] = 0;
}

EnvelopeKey BuildEnvelopeKey() {
  return EnvelopeKey();
}

std::string PercentDecode(std::string_view link) {
  std::string out;
  out.reserve(link.size());
  std::size_t i = 0;
  while (i < link.size()) {
    if (link[i] == '%' && i + 2 < link.size()) {
      if (const auto value = ReadHexLikeStream(link.substr(i + 1, 2))) {
        out += static_cast<char>(static_cast<unsigned>(*value) & 0xFF);
        i += 3;
        continue;
      }
    }
    out += link[i];
    ++i;
  }
  return ToValidUtf8(out);
}

std::vector<std::string> SplitOn(std::string_view text, char delimiter) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      break;
    }
    fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

std::string PrepareLinkText(std::string_view link) {
  std::string text = PercentDecode(link);
  // A link that went through form decoding has blanks where Base64 had '+'.
  std::replace(text.begin(), text.end(), ' ', '+');

  // Lower-casing is ASCII-only, so positions in the copy match the text.
  const std::string prefix = AsciiLower(AppContext::Instance().schemeName) + ":";
  const std::size_t at = AsciiLower(text).find(prefix);
  if (at != std::string::npos) text.erase(0, at + prefix.size());

  std::string_view rest = text;
  while (!rest.empty() && IsSlash(rest.back())) rest.remove_suffix(1);
  while (!rest.empty() && IsSlash(rest.front())) rest.remove_prefix(1);
  return std::string(rest);
}

std::optional<std::vector<std::string>> SplitLinkFields(std::string_view link,
                                                        std::string& reason) {
  std::vector<std::string> fields = SplitOn(PrepareLinkText(link), ':');
  if (fields.size() < 3) {
    reason = link_reason::SplitFailed(fields.size());
    return std::nullopt;
  }
  return fields;
}

std::optional<LinkPayload> DecryptLinkPayload(const std::vector<std::string>& fields,
                                              std::string& reason) {
  if (fields.size() < 3) {
    reason = link_reason::SplitFailed(fields.size());
    return std::nullopt;
  }
  const EnvelopeKey key = BuildEnvelopeKey();
  LinkPayload payload;
  payload.credential = DecryptEnvelope(fields[0], key.Bytes());
  payload.contentLinkId = DecryptEnvelope(fields[1], key.Bytes());
  payload.server = DecryptEnvelope(fields[2], key.Bytes());
  if (payload.credential.empty() || payload.contentLinkId.empty() || payload.server.empty()) {
    reason = std::string(link_reason::kDecryptFailedEmpty);
    return std::nullopt;
  }
  return payload;
}

std::optional<LinkPayload> ReadLinkPayload(std::string_view link, std::string& reason) {
  const auto fields = SplitLinkFields(link, reason);
  if (!fields) return std::nullopt;
  return DecryptLinkPayload(*fields, reason);
}

bool IsDirectLink(std::string_view contentLinkId) {
  return contentLinkId.starts_with("http://") || contentLinkId.starts_with("https://");
}

ResolvedContent ResolveDirectLink(std::string_view contentLinkId) {
  ResolvedContent content;
  content.contentUrl = std::string(contentLinkId);
  content.contentType = std::string(kContentTypeDirect);
  return content;
}

ResolvedContent ResolveContentRecord(const ContentRecord& record, std::string_view apiBaseUrl) {
  ResolvedContent content;
  const bool direct = record.type == "video" || record.type == "zoom" ||
                      record.type == "zoom_url" || IsMeetingServiceUrl(record.url);
  content.contentType = direct ? std::string(kContentTypeDirect) : record.type;
  content.watermarkText = record.watermarkText;
  if (IsVideoServiceUrl(record.videoUrl)) {
    // The video-service address wins over the record's url.
    content.contentUrl = NormalizeVideoServiceUrl(record.videoUrl, apiBaseUrl);
    content.contentType = std::string(kContentTypeDirect);
    content.scriptUrl = BuildScriptUrl(record.embedScriptId);
  } else {
    content.contentUrl = record.url;
  }
  return content;
}

std::string BuildScriptUrl(std::int32_t embedScriptId) {
  return constants::kScriptUrlPrefix.Reveal() + std::to_string(embedScriptId);
}

void StoreResolvedContent(const ResolvedContent& content, AppContext& context) {
  context.contentUrl = content.contentUrl;
  context.contentType = content.contentType;
  context.watermarkText = content.watermarkText;
}

}  // namespace tavrin
