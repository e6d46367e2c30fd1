#include <charconv>
#include <memory>

#include "common/text.h"
#include "platform/linux/curl_handles.h"
#include "platform/linux/parsed_url_curl.h"
#include "platform/request_url.h"

namespace tavrin::platform {

namespace {

// The part, or nothing when the URL has none.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  const CURLUcode code = curl_url_get(url, part, &text, flags);
  const UniquePtr<char, curl_free> owned(text);
  if (code != CURLUE_OK || !owned) return std::nullopt;
  return std::string(owned.get());
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::optional<RequestUrl> RequestUrl::Parse(std::string_view text) {
  // A NUL would end the text early for libcurl, and other control characters
  // are read differently by different URL readers.
  if (HasControlCharacter(text)) return std::nullopt;
  CurlUrlPtr owner(curl_url());
  if (owner == nullptr) return std::nullopt;
  auto handle = std::make_shared<ParsedUrlHandle>(owner.get());
  CURLU* const raw = owner.release();
  if (curl_url_set(raw, CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  // The program never sends credentials inside a URL; text before an '@' is
  // a way to make one reader see a host that another one does not.
  if (Part(raw, CURLUPART_USER) || Part(raw, CURLUPART_PASSWORD) || Part(raw, CURLUPART_OPTIONS)) {
    return std::nullopt;
  }
  RequestUrl url;
  url.scheme_ = AsciiLower(Part(raw, CURLUPART_SCHEME).value_or(""));
  if (url.scheme_ != "http" && url.scheme_ != "https") return std::nullopt;
  // The host goes back in lower case, so the connection uses the very text
  // the rules are given.
  url.host_ = AsciiLower(Part(raw, CURLUPART_HOST).value_or(""));
  if (url.host_.empty() || curl_url_set(raw, CURLUPART_HOST, url.host_.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::string port = Part(raw, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  url.port_ = static_cast<std::uint16_t>(value);
  // The fragment never goes on the wire.
  curl_url_set(raw, CURLUPART_FRAGMENT, nullptr, 0);
  url.target_ = Part(raw, CURLUPART_PATH).value_or("/");
  if (url.target_.empty()) url.target_ = "/";
  if (const auto query = Part(raw, CURLUPART_QUERY)) url.target_ += "?" + *query;
  url.handle_ = std::move(handle);
  return url;
}

RequestUrl RequestUrl::Root() const {
  RequestUrl root = *this;
  root.target_ = "/";
  CurlUrlPtr owner(handle_ ? curl_url_dup(handle_->url) : nullptr);
  if (owner == nullptr) {
    root.handle_.reset();  // the transport refuses a URL without a handle
    return root;
  }
  auto handle = std::make_shared<ParsedUrlHandle>(owner.get());
  CURLU* const copy = owner.release();
  if (curl_url_set(copy, CURLUPART_PATH, "/", 0) != CURLUE_OK ||
      curl_url_set(copy, CURLUPART_QUERY, nullptr, 0) != CURLUE_OK) {
    root.handle_.reset();
    return root;
  }
  root.handle_ = std::move(handle);
  return root;
}

}  // namespace tavrin::platform
