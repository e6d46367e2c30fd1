/*
 * Three byte-wise escapers. Each copies bytes through unchanged unless its switch or test names
 * them, and replaces those with a fixed escape sequence.
 */
#include "common/escaping.h"

namespace tavrin {

std::string HtmlEscape(std::string_view text) {
  std::string out;
  // The input size is only a lower bound, since escapes make the output longer.
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        // The apostrophe is written as a numeric reference.
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string JsEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      case '<':
        // Writing < as a hex escape keeps a "</script" sequence from appearing in the output.
        out += "\\x3C";
        break;
      case '>':
        out += "\\x3E";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The unsigned value keeps byte >> 4 within 0–15 for bytes of 0x80 and above.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      // A space becomes "%20", and UTF-8 "é" (0xC3 0xA9) becomes "%c3%a9".
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace tavrin
