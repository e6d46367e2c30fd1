#include "link/link_text.h"

#include <algorithm>
#include <optional>

#include "common/text.h"

namespace tavrin {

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

bool IsSlash(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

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
  // Decoded escapes may form invalid UTF-8; the link is text, so such bytes
  // become U+FFFD as they would on their way through UTF-16.
  return ReplaceInvalidUtf8(out);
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

std::string PrepareLinkText(std::string_view link, std::string_view schemeName) {
  std::string text = PercentDecode(link);
  // A link that went through form decoding has blanks where Base64 had '+'.
  std::replace(text.begin(), text.end(), ' ', '+');

  // Lower-casing is ASCII-only, so positions in the copy match the text.
  const std::string prefix = AsciiLower(schemeName) + ":";
  const std::size_t at = AsciiLower(text).find(prefix);
  if (at != std::string::npos) text.erase(0, at + prefix.size());

  std::string_view rest = text;
  while (!rest.empty() && IsSlash(rest.back())) rest.remove_suffix(1);
  while (!rest.empty() && IsSlash(rest.front())) rest.remove_prefix(1);
  return std::string(rest);
}

}  // namespace tavrin
