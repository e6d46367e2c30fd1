/*
 * Small ASCII text helpers, plus UTF-8 checks and conversions that all share one decoder,
 * DecodeUtf8At. IsValidUtf8, ReplaceInvalidUtf8 and Utf8ToUtf16 each decode the sequence at a
 * cursor and advance by its length. A byte that starts no valid sequence moves the cursor on by
 * exactly one.
 */
#include "common/text.h"

namespace tavrin {

namespace {
char LowerAscii(char c) {
  // Only A to Z change, so bytes at or above 0x80 pass through and multi-byte UTF-8 stays intact.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix);
}
bool Contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string StripTrailingSlashes(std::string_view text) {
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.remove_suffix(1);
  return std::string(text);
}

namespace {

// The code point of the UTF-8 sequence at `i` and its length in bytes;
// U+FFFD and length 1 when the sequence there is not well-formed.
struct DecodedSequence {
  char32_t codePoint = 0xFFFD;
  std::size_t length = 1;
  bool valid = false;
};

DecodedSequence DecodeUtf8At(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return {c, 1, true};
  // Lead bytes 0xC0-0xDF start 2 bytes, 0xE0-0xEF 3, 0xF0-0xF7 4; a continuation byte or 0xF8-0xFF
  // here is invalid.
  if ((c & 0xE0) != 0xC0 && (c & 0xF0) != 0xE0 && (c & 0xF8) != 0xF0) return {};
  const std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  char32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  // The length check comes before any continuation byte is read, so a cut-off sequence at the end
  // never reads past the text.
  if (i + len > text.size()) return {};
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    v = (v << 6) | (byte(i + k) & 0x3F);
  }
  const char32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  // This rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogates (ED A0 80 is 0xD800)
  // and values above 0x10FFFF; C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return {};
  return {v, len, true};
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const DecodedSequence sequence = DecodeUtf8At(text, i);
    if (!sequence.valid) return false;
    i += sequence.length;
  }
  return true;
}

std::string ReplaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedSequence sequence = DecodeUtf8At(text, i);
    if (sequence.valid) {
      out.append(text.substr(i, sequence.length));
    } else {
      // A cut-off E2 82 at the end gives two replacements, one per byte.
      out += "\xEF\xBF\xBD";  // U+FFFD
    }
    i += sequence.length;
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedSequence sequence = DecodeUtf8At(text, i);
    char32_t cp = sequence.codePoint;
    // U+1F600 becomes 0xF600, then 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00; an invalid
    // sequence keeps the default 0xFFFD, which takes one unit.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += sequence.length;
  }
  return out;
}

}  // namespace tavrin
