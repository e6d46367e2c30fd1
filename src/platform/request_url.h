// An absolute http(s) URL read once by the transport's own URL reader. The
// request layer judges a request by these parts and the transport connects to
// exactly them, so no second reading can find another host.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::platform {

// The parsed form the transport hands to its library; opaque here.
struct ParsedUrlHandle;

class RequestUrl {
 public:
  // Nothing when the text is not an absolute http:// or https:// URL that the
  // transport reads, or when it carries user-info or control characters.
  static std::optional<RequestUrl> Parse(std::string_view text);

  const std::string& scheme() const { return scheme_; }  // "http" or "https"
  const std::string& host() const { return host_; }      // lower case, as connected to
  std::uint16_t port() const { return port_; }           // explicit, else the scheme's
  const std::string& target() const { return target_; }  // path and query as sent

  // The same scheme, host and port with the path "/" and no query.
  RequestUrl Root() const;

  const std::shared_ptr<const ParsedUrlHandle>& handle() const { return handle_; }

 private:
  RequestUrl() = default;

  std::shared_ptr<const ParsedUrlHandle> handle_;  // never changed once parsed
  std::string scheme_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string target_;
};

}  // namespace tavrin::platform
