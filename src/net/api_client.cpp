#include "net/api_client.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "app/device_identity.h"
#include "common/app_context.h"
#include "common/platform_constants.h"
#include "common/text.h"
#include "net/pinning.h"
#include "net/url_host.h"

namespace tavrin {

namespace {

constexpr std::size_t kMaxHostChars = 255;
constexpr std::size_t kMaxPathChars = 2047;

bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1";
}

// Header names that identify the desktop app, plus the pin-list secret: never
// sent to a host outside the platform.
bool IsReservedHeader(const std::string& name) {
  const std::string lower = AsciiLower(name);
  namespace c = constants;
  for (const std::string& reserved :
       {std::string("desktop-app"), AsciiLower(c::kWebKeyHeader1.Reveal()),
        AsciiLower(c::kWebNameHeader1.Reveal()), AsciiLower(c::kSecondKeyHeader.Reveal()),
        AsciiLower(c::kSecondNameHeader.Reveal()), AsciiLower(c::kWebFlagHeader1.Reveal()),
        AsciiLower(c::kWebFlagHeader2.Reveal()), std::string("x-secret")}) {
    if (lower == reserved) return true;
  }
  return false;
}

void AddIdentificationHeaders(std::map<std::string, std::string>& headers) {
  namespace c = constants;
  headers["desktop-app"] = "true";
  headers[c::kWebFlagHeader1.Reveal()] = "1";
  headers[c::kWebFlagHeader2.Reveal()] = "1";
  const std::string key = GetDeviceKey();
  if (!key.empty()) {
    headers[c::kWebKeyHeader1.Reveal()] = key;
    headers[c::kSecondKeyHeader.Reveal()] = key;
  }
  const std::string name = GetDeviceName();
  if (!name.empty()) {
    headers[c::kWebNameHeader1.Reveal()] = name;
    headers[c::kSecondNameHeader.Reveal()] = name;
  }
}

ApiResponse Failure(std::string text) {
  ApiResponse response;
  response.error = std::move(text);
  return response;
}

}  // namespace

bool SplitRequestUrl(std::string_view url, SplitUrl& out) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return false;
  out.scheme = AsciiLower(url.substr(0, scheme_end));
  if (out.scheme != "http" && out.scheme != "https") return false;
  std::string_view rest = url.substr(scheme_end + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  out.path =
      authority_end == std::string_view::npos ? "/" : std::string(rest.substr(authority_end));
  if (!out.path.empty() && out.path.front() != '/') out.path.insert(0, "/");
  if (const std::size_t hash = out.path.find('#'); hash != std::string::npos) out.path.resize(hash);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  out.port = out.scheme == "https" ? 443 : 80;
  if (const std::size_t colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    const std::string_view port_text = authority.substr(colon + 1);
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    if (ec != std::errc() || end != port_text.data() + port_text.size() || value == 0 ||
        value > 65535) {
      return false;
    }
    out.port = static_cast<std::uint16_t>(value);
    authority = authority.substr(0, colon);
  }
  out.host = std::string(authority);
  return !out.host.empty() && out.host.size() <= kMaxHostChars && out.path.size() <= kMaxPathChars;
}

ApiClient::ApiClient(platform::TransportTimeouts timeouts) : timeouts_(timeouts) {
  // Fail early, as the caller expects, when the transport cannot be created.
  platform::HttpsSession probe(constants::kUserAgent.Reveal(), timeouts_, kMaxBodyBytes);
  if (!probe.valid()) throw std::runtime_error("Session open failed");
}

ApiClient& ApiClient::Instance() {
  static ApiClient* client = [] {
    auto* created = new ApiClient();
    created->DisableProxy();
    return created;
  }();
  return *client;
}

void ApiClient::SetHeader(const std::string& name, const std::string& value) {
  std::lock_guard guard(lock_);
  defaultHeaders_[name] = value;
}

ApiResponse ApiClient::Get(const std::string& url) {
  return Send("GET", url, {}, {});
}

ApiResponse ApiClient::Post(const std::string& url, const std::string& body,
                            const std::string& contentType) {
  return Send("POST", url, body, contentType);
}

ApiResponse ApiClient::Put(const std::string& url, const std::string& body,
                           const std::string& contentType) {
  return Send("PUT", url, body, contentType);
}

ApiResponse ApiClient::Send(const std::string& method, const std::string& url,
                            const std::string& body, const std::string& contentType) {
  SplitUrl target;
  if (!SplitRequestUrl(url, target)) return Failure("Failed to parse URL");
  const bool secure = target.scheme == "https";
  if (!secure && !IsLoopbackHost(ExtractHost(url))) return Failure("HTTPS required");

  // Each call has its own session, so threads never share a transport handle.
  platform::HttpsSession session(constants::kUserAgent.Reveal(), timeouts_, kMaxBodyBytes);
  session.set_connection_reuse(reuse_connection_);
  const std::string origin =
      target.scheme + "://" + target.host + ":" + std::to_string(target.port);
  const auto pins_of_host = [host = target.host](const std::vector<std::string>& chain) {
    return ChainMatchesPins(host, chain);
  };

  if (secure) {
    if (!session.valid()) return Failure("SSL pre-flight connection failed");
    platform::TransportRequest preflight;
    preflight.method = "HEAD";
    preflight.url = origin + "/";
    preflight.chain_check = pins_of_host;
    const platform::TransportResult checked = session.Perform(preflight);
    if (checked.outcome == platform::TransportResult::Outcome::kSetupFailed) {
      return Failure("SSL pre-flight request failed");
    }
    if (checked.outcome == platform::TransportResult::Outcome::kChainRejected) {
      HandlePinMismatch(target.host);  // ends the program for the primary domain
    }
    if (checked.outcome != platform::TransportResult::Outcome::kOk) {
      return Failure("Pre-flight SSL Pin validation FAILED for " + target.host +
                     ". MITM Attack Prevented!");
    }
  }
  if (!session.valid()) return Failure("Connect failed");

  std::map<std::string, std::string> headers;
  {
    std::lock_guard guard(lock_);
    headers = defaultHeaders_;
  }
  if (IsPlatformUrl(url, AppContext::Instance().ApiBaseUrl())) {
    AddIdentificationHeaders(headers);
  } else {
    std::erase_if(headers, [](const auto& entry) { return IsReservedHeader(entry.first); });
  }

  platform::TransportRequest request;
  request.method = method;
  request.url = url;
  request.body = body;
  for (const auto& entry : headers) request.headers.push_back(entry);
  if (!contentType.empty()) request.headers.emplace_back("Content-Type", contentType);
  if (secure) request.chain_check = pins_of_host;

  platform::TransportResult result = session.Perform(request);
  using Outcome = platform::TransportResult::Outcome;
  switch (result.outcome) {
    case Outcome::kSetupFailed:
      return Failure("Open request failed");
    case Outcome::kSendFailed:
      return Failure("Send failed: " + std::to_string(result.transport_code));
    case Outcome::kReceiveFailed:
      return Failure("Receive failed: " + std::to_string(result.transport_code));
    case Outcome::kBodyTooLarge:
      return Failure("Receive failed: response body larger than " +
                     std::to_string(kMaxBodyBytes >> 20) + " MiB");
    case Outcome::kChainRejected:
      HandlePinMismatch(target.host);
      return Failure("SSL Pin validation FAILED for " + target.host);
    case Outcome::kOk:
      break;
  }
  ApiResponse response;
  response.statusCode = static_cast<std::uint32_t>(result.status);
  response.body = std::move(result.body);
  response.success = response.statusCode >= 200 && response.statusCode <= 299;
  return response;
}

}  // namespace tavrin
