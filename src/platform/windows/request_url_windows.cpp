// Reads a request URL the way the Linux floor's URL library does, so that
// both floors accept the same texts and connect to the same hosts: the host
// in lower case, numeric IPv4 shorthands written out, dot segments removed
// from the path, the fragment dropped. Where the two would differ the reader
// refuses (a percent sign or a non-ASCII letter in the host, user-info,
// "https:/host"), which the request rules refuse anyway.
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/text.h"
#include "platform/request_url.h"
#include "platform/windows/parsed_url_windows.h"
#include "platform/windows/text_conversion.h"

namespace tavrin::platform {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// A NUL would end the text early for WinHTTP, and other control characters
// and blanks are read differently by different URL readers.
bool HasControlOrBlank(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return true;
  }
  return false;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool IsIpv6LiteralChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
}

// One part of a numeric IPv4 host as inet_aton reads it: decimal, octal with
// a leading 0, hexadecimal with 0x.
std::optional<std::uint64_t> Ipv4Part(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x') {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "127.1", "2130706433" and "0x7f.0.0.1" all name 127.0.0.1: the dotted
// form, or nothing when the host is not such a number.
std::optional<std::string> NormalizedIpv4(std::string_view host) {
  std::uint64_t parts[4] = {};
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    if (count == 4) return std::nullopt;
    const auto part = Ipv4Part(host.substr(start, dot - start));
    if (!part) return std::nullopt;
    parts[count++] = *part;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // The last part fills the bytes the others leave.
  const int last_bits = 8 * static_cast<int>(5 - count);
  std::uint64_t address = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 255) return std::nullopt;
    address = (address << 8) | parts[i];
  }
  if (parts[count - 1] >= (std::uint64_t{1} << last_bits)) return std::nullopt;
  address = (address << last_bits) | parts[count - 1];
  std::string dotted;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!dotted.empty()) dotted += '.';
    dotted += std::to_string((address >> shift) & 0xFF);
  }
  return dotted;
}

// The host in lower case as connected to, or nothing when it is not one.
std::optional<std::string> ReadHost(std::string_view text) {
  const std::string host = AsciiLower(text);
  if (host.empty()) return std::nullopt;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    for (const char c : std::string_view(host).substr(1, host.size() - 2)) {
      if (!IsIpv6LiteralChar(c)) return std::nullopt;
    }
    return host;
  }
  for (const char c : host) {
    if (!IsNameChar(c)) return std::nullopt;
  }
  return NormalizedIpv4(host).value_or(host);
}

// Explicit port, else the scheme's; nothing when it is not 1 to 65535.
std::optional<std::uint16_t> ReadPort(std::string_view text, std::uint16_t scheme_port) {
  if (text.empty()) return scheme_port;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The path without "." and ".." segments, as a browser resolves it.
std::string RemoveDotSegments(std::string_view input) {
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const std::size_t slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t next = input.find('/', 1);
      output += input.substr(0, next);
      input = next == std::string_view::npos ? std::string_view() : input.substr(next);
    }
  }
  return output;
}

// Bytes outside ASCII go out percent-encoded, as WinHTTP would send them.
std::string EncodeNonAscii(std::string_view text) {
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0xF];
    }
  }
  return encoded;
}

std::shared_ptr<const ParsedUrlHandle> MakeHandle(bool secure, std::string_view host,
                                                  std::uint16_t port, std::string_view target) {
  auto handle = std::make_shared<ParsedUrlHandle>();
  handle->secure = secure;
  if (host.starts_with('[')) host = host.substr(1, host.size() - 2);
  handle->host = WideFromUtf8(host);
  handle->port = port;
  handle->object = WideFromUtf8(target);
  return handle;
}

}  // namespace

std::optional<RequestUrl> RequestUrl::Parse(std::string_view text) {
  if (HasControlOrBlank(text)) return std::nullopt;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  RequestUrl url;
  url.scheme_ = AsciiLower(text.substr(0, colon));
  if (url.scheme_ != "http" && url.scheme_ != "https") return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);

  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  // The program never sends credentials inside a URL; text before an '@' is
  // a way to make one reader see a host that another one does not.
  if (authority.find_first_of("@\\%") != std::string_view::npos) return std::nullopt;

  std::size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos &&
      authority.find(']', port_colon) != std::string_view::npos)
    port_colon = std::string_view::npos;  // a colon inside an IPv6 literal
  const std::optional<std::string> host = ReadHost(authority.substr(0, port_colon));
  if (!host) return std::nullopt;
  url.host_ = *host;
  const std::uint16_t scheme_port = url.scheme_ == "https" ? 443 : 80;
  const std::optional<std::uint16_t> port =
      port_colon == std::string_view::npos
          ? scheme_port
          : ReadPort(authority.substr(port_colon + 1), scheme_port);
  if (!port) return std::nullopt;
  url.port_ = *port;

  // The fragment never goes on the wire; an empty query keeps its '?'.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t query = rest.find('?');
  url.target_ = RemoveDotSegments(rest.substr(0, query));
  if (url.target_.empty()) url.target_ = "/";
  if (query != std::string_view::npos) url.target_ += rest.substr(query);
  url.target_ = EncodeNonAscii(url.target_);
  url.handle_ = MakeHandle(url.scheme_ == "https", url.host_, url.port_, url.target_);
  return url;
}

RequestUrl RequestUrl::Root() const {
  RequestUrl root = *this;
  root.target_ = "/";
  // The transport refuses a URL without a handle.
  root.handle_ = handle_ ? MakeHandle(handle_->secure, host_, port_, root.target_) : nullptr;
  return root;
}

}  // namespace tavrin::platform
