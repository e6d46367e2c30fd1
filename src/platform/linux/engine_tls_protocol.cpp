/*
 * Defines the one-line text protocol between the TLS module and the answering thread: host,
 * decimal port, then zero or more Base64 pins, separated by single spaces and ended by a newline.
 * FormatQuestion writes a line and ParseQuestion reads one, both by the same host and pin rules,
 * so no field can contain a space or newline. The protocol header supplies the answers and the
 * size limit.
 */
#include "platform/linux/engine_tls_protocol.h"

#include <algorithm>
#include <charconv>

namespace tavrin::platform::engine_tls {

namespace {

// Host names, IPv4 and IPv6 literals: nothing that could split a line.
bool IsHostText(std::string_view host) {
  // At most 255 bytes; control bytes, space and anything from 0x7f up are rejected, which excludes
  // spaces, newlines and non-ASCII.
  if (host.empty() || host.size() > 255) return false;
  for (const unsigned char c : host) {
    if (c <= ' ' || c >= 0x7f) return false;
  }
  return true;
}

// Up to 128 characters from the Base64 alphabet, padding included.
bool IsPinText(std::string_view pin) {
  if (pin.empty() || pin.size() > 128) return false;
  for (const char c : pin) {
    const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    if (!base64) return false;
  }
  return true;
}

// Splits on every single space, so repeated or trailing spaces produce empty words, which the host
// and pin checks then reject: "h 443 " gives "h", "443" and "".
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

// Zero pins is allowed; port 0 is refused, and the size limit counts the final newline.
std::optional<std::string> FormatQuestion(const ChainQuestion& question) {
  if (!IsHostText(question.host) || question.port == 0) return std::nullopt;
  std::string line = question.host + " " + std::to_string(question.port);
  for (const std::string& pin : question.pins) {
    if (!IsPinText(pin)) return std::nullopt;
    line += " " + pin;
  }
  line += "\n";
  if (line.size() > kMaxLineBytes) return std::nullopt;
  return line;
}

std::optional<ChainQuestion> ParseQuestion(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const std::vector<std::string_view> words = Words(line);
  if (words.size() < 2 || !IsHostText(words[0])) return std::nullopt;
  ChainQuestion question;
  question.host = std::string(words[0]);
  const std::string_view port = words[1];
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), question.port);
  // The whole port word must parse as digits that fit the port's type and must not be 0, so "443x"
  // or "0" are rejected.
  if (error != std::errc() || end != port.data() + port.size() || question.port == 0) {
    return std::nullopt;
  }
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (!IsPinText(words[i])) return std::nullopt;
    question.pins.emplace_back(words[i]);
  }
  return question;
}

}  // namespace tavrin::platform::engine_tls
