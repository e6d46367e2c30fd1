/*
 * Standard Base64 and lower-case hex. The encoder packs each 3 input bytes into a 24-bit value and
 * emits four 6-bit alphabet indexes, padding a short tail with '='. The decoder maps characters
 * back through SixBits, shifts them into a group, and writes 3 bytes per 4 characters. It flushes
 * a final partial group after the loop.
 */
#include "common/codecs.h"

namespace tavrin {

namespace {
// The character at index i encodes the value i; SixBits is the inverse mapping.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SixBits(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // Every character outside the alphabet, '=' included, gives -1.
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // The output size is ceil(n/3)*4; for 5 bytes that is (5+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The cast through unsigned char keeps bytes of 0x80 and above from sign-extending into the
  // group.
  const auto at = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    // For "Man", v = 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu".
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // For one byte "M", v = 0x4D0000, which gives "TQ==". Two leftover bytes give three characters
    // and one '='.
    const unsigned v = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0u);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  unsigned group = 0;
  int count = 0;
  for (char c : text) {
    const int v = SixBits(c);
    if (v < 0) break;  // '=' or anything outside the alphabet ends decoding
    // At most four 6-bit values, 24 bits, build up before the group is flushed.
    group = (group << 6) | static_cast<unsigned>(v);
    if (++count == 4) {
      out += static_cast<char>((group >> 16) & 0xFF);
      out += static_cast<char>((group >> 8) & 0xFF);
      out += static_cast<char>(group & 0xFF);
      group = 0;
      count = 0;
    }
  }
  // Two characters hold 12 bits and the top 8 are the byte. For "TQ", group = 19<<6|16 = 0x4D0,
  // and >>4 gives 0x4D ('M'). Three characters hold 18 bits and give two bytes. One leftover
  // character gives nothing.
  if (count == 2) {
    out += static_cast<char>((group >> 4) & 0xFF);
  } else if (count == 3) {
    out += static_cast<char>((group >> 10) & 0xFF);
    out += static_cast<char>((group >> 2) & 0xFF);
  }
  return out;
}

std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // The high nibble is written first, so 0xA5 becomes "a5".
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace tavrin
