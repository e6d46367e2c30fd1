// The only way the program talks to the platform's HTTP API: synchronous
// requests over HTTPS (plain HTTP only to the loopback host), pinned, with
// the desktop identification headers for platform URLs only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/https_transport.h"
#include "platform/request_url.h"

namespace tavrin {

struct ApiResponse {
  std::uint32_t statusCode = 0;  // 0 when no status line was read
  std::string body;
  bool success = false;  // 200 <= statusCode <= 299
  std::string error;     // this layer's failure text; empty once a status was read
  // Set when a host of the platform's primary domain presented a chain
  // outside its pins: the connection is intercepted. The request fails as any
  // refused chain does; reporting the interception is the caller's part.
  std::string interceptedHost;
};

// A response that did not succeed, as an error: kPinMismatch with the
// diagnostic reason (InterceptionReason) as message when the connection is
// intercepted (the caller reports it); kUnavailable with this layer's text
// when no status was read; otherwise kHttpStatus, "HTTP status <status>".
Error ErrorOf(const ApiResponse& response);

class ApiClient {
 public:
  // Bodies above this size are refused rather than held in memory.
  static constexpr std::size_t kMaxBodyBytes = 64u << 20;

  // A client, or kInternal ("Session open failed") when the transport cannot
  // be set up.
  static Result<std::unique_ptr<ApiClient>> Open(platform::TransportTimeouts timeouts = {});
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  // The process-wide client, opened on first use (tried again after a
  // failure) and never destroyed.
  static Result<ApiClient*> Shared();

  // The transport never uses a proxy (proxy environment variables included);
  // kept so that callers state their intent as they always have.
  void DisableProxy() {}
  void SetHeader(const std::string& name, const std::string& value);

  ApiResponse Get(const std::string& url);
  ApiResponse Post(const std::string& url, const std::string& body, const std::string& contentType);
  ApiResponse Put(const std::string& url, const std::string& body, const std::string& contentType);
  ApiResponse Send(const std::string& method, const std::string& url, const std::string& body,
                   const std::string& contentType);

  // With reuse (the default) the pre-flight, the request and the calls that
  // follow, of any client, share one TLS connection; every pin check still
  // runs, against the pins in force. Process-wide; off only for measurements.
  static void SetConnectionReuse(bool reuse) { reuse_connection_ = reuse; }
  // Closes the connections kept between calls; the next call opens a new one.
  static void CloseIdleConnections();

 private:
  explicit ApiClient(platform::TransportTimeouts timeouts) : timeouts_(timeouts) {}

  platform::TransportTimeouts timeouts_;
  static inline std::atomic<bool> reuse_connection_{true};
  std::mutex lock_;  // guards defaultHeaders_
  std::map<std::string, std::string> defaultHeaders_;
};

// The URL as the transport will connect to it, read once. Nothing when the
// transport cannot read it, when its host or path is too long, or when the
// strict host reader of the request rules refuses it or finds another host or
// port in the text: the host the rules judge is the host connected to.
std::optional<platform::RequestUrl> ReadRequestUrl(std::string_view url);

}  // namespace tavrin
