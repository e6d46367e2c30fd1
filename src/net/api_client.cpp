#include "net/api_client.h"

#include <vector>

#include "common/app_context.h"
#include "common/mivora_constants.h"
#include "common/text.h"
#include "net/host_rules.h"
#include "net/interception.h"
#include "net/pin_store.h"
#include "net/pinning.h"
#include "platform/device_identity.h"

namespace tavrin {

namespace {

constexpr std::size_t kMaxHostChars = 255;
constexpr std::size_t kMaxPathChars = 2047;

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
  const std::string key = platform::GetDeviceKey();
  if (!key.empty()) {
    headers[c::kWebKeyHeader1.Reveal()] = key;
    headers[c::kSecondKeyHeader.Reveal()] = key;
  }
  const std::string name = platform::GetDeviceName();
  if (!name.empty()) {
    headers[c::kWebNameHeader1.Reveal()] = name;
    headers[c::kSecondNameHeader.Reveal()] = name;
  }
}

// The host when a refused chain of it means interception, else empty.
std::string InterceptedHost(const std::string& host) {
  return IsMivoraInterception(host) ? host : std::string();
}

ApiResponse Failure(std::string text) {
  ApiResponse response;
  response.error = std::move(text);
  return response;
}

// Transport handles of the process's platform calls, kept between calls with
// their open connections: consecutive calls, of any client, share one TLS
// connection. A call takes a handle of its own, so threads never share one;
// calls made at the same time each get their own.
class SessionPool {
 public:
  static SessionPool& Instance() {
    static SessionPool* pool = new SessionPool;  // outlives every caller
    return *pool;
  }

  std::unique_ptr<platform::HttpsSession> Take() {
    {
      std::lock_guard guard(lock_);
      if (!idle_.empty()) {
        std::unique_ptr<platform::HttpsSession> session = std::move(idle_.back());
        idle_.pop_back();
        return session;
      }
    }
    return std::make_unique<platform::HttpsSession>(
        constants::kUserAgent.Reveal(), platform::TransportTimeouts{}, ApiClient::kMaxBodyBytes);
  }

  void Give(std::unique_ptr<platform::HttpsSession> session) {
    std::lock_guard guard(lock_);
    if (session->valid() && idle_.size() < kMaxIdle) idle_.push_back(std::move(session));
  }

  void Clear() {
    std::vector<std::unique_ptr<platform::HttpsSession>> closing;
    {
      std::lock_guard guard(lock_);
      closing.swap(idle_);
    }
  }

 private:
  static constexpr std::size_t kMaxIdle = 4;
  std::mutex lock_;
  std::vector<std::unique_ptr<platform::HttpsSession>> idle_;
};

// A pooled handle for the length of one call.
class SessionLease {
 public:
  SessionLease() : session_(SessionPool::Instance().Take()) {}
  ~SessionLease() { SessionPool::Instance().Give(std::move(session_)); }
  SessionLease(const SessionLease&) = delete;
  SessionLease& operator=(const SessionLease&) = delete;
  platform::HttpsSession& operator*() const { return *session_; }

 private:
  std::unique_ptr<platform::HttpsSession> session_;
};

}  // namespace

std::optional<platform::RequestUrl> ReadRequestUrl(std::string_view url) {
  std::optional<platform::RequestUrl> parsed = platform::RequestUrl::Parse(url);
  if (!parsed) return std::nullopt;
  if (parsed->host().size() > kMaxHostChars || parsed->target().size() > kMaxPathChars) {
    return std::nullopt;
  }
  const HostAndPort strict = StrictHostAndPortOf(url);
  if (strict.host.empty() || strict.host != parsed->host() || strict.port != parsed->port()) {
    return std::nullopt;
  }
  return parsed;
}

Error ErrorOf(const ApiResponse& response) {
  if (!response.interceptedHost.empty()) {
    return MakeError(ErrorCode::kPinMismatch, InterceptionReason(response.interceptedHost));
  }
  if (response.statusCode == 0) return MakeError(ErrorCode::kUnavailable, response.error);
  return MakeError(ErrorCode::kHttpStatus, "HTTP status " + std::to_string(response.statusCode));
}

Result<std::unique_ptr<ApiClient>> ApiClient::Open(platform::TransportTimeouts timeouts) {
  // Fail early, as callers expect, when the transport cannot be created.
  const SessionLease probe;
  if (!(*probe).valid()) return MakeError(ErrorCode::kInternal, "Session open failed");
  return std::unique_ptr<ApiClient>(new ApiClient(timeouts));
}

Result<ApiClient*> ApiClient::Shared() {
  static std::mutex lock;
  static ApiClient* client = nullptr;
  std::lock_guard guard(lock);
  if (client == nullptr) {
    Result<std::unique_ptr<ApiClient>> opened = Open();
    if (!opened) return opened.error();
    client = std::move(opened).value().release();
    client->DisableProxy();
  }
  return client;
}

void ApiClient::CloseIdleConnections() {
  SessionPool::Instance().Clear();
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
  std::optional<platform::RequestUrl> target = ReadRequestUrl(url);
  if (!target) return Failure("Failed to parse URL");
  const std::string host = target->host();
  const bool secure = target->scheme() == "https";
  if (!secure && !IsLoopbackHost(host)) return Failure("HTTPS required");

  const SessionLease lease;
  platform::HttpsSession& session = *lease;
  session.set_timeouts(timeouts_);
  session.set_connection_reuse(reuse_connection_);
  const auto pins_of_host = [host](const std::vector<std::string>& chain) {
    return ChainMatchesPins(host, chain);
  };

  // No pre-flight request: the chain of the request's own connection is
  // checked in its handshake, and again before the request goes out on it
  // (see platform::ChainCheck), so nothing is sent on a chain outside the
  // pins and no round trip is spent before the request.
  if (!session.valid())
    return Failure(secure ? "SSL pre-flight connection failed" : "Connect failed");
  PinStore& pins = PinStore::Instance();
  const std::uint64_t table = pins.Generation();

  std::map<std::string, std::string> headers;
  {
    std::lock_guard guard(lock_);
    headers = defaultHeaders_;
  }
  // Judged on the host connected to, not on the caller's text.
  const std::string origin =
      target->scheme() + "://" + host + ":" + std::to_string(target->port()) + "/";
  if (IsMivoraUrl(origin, AppContext::Instance().ApiBaseUrl())) {
    AddIdentificationHeaders(headers);
  } else {
    std::erase_if(headers, [](const auto& entry) { return IsReservedHeader(entry.first); });
  }

  const std::uint16_t target_port = target->port();
  platform::TransportRequest request(std::move(*target));
  request.method = method;
  request.body = body;
  for (const auto& entry : headers) request.headers.push_back(entry);
  if (!contentType.empty()) request.headers.emplace_back("Content-Type", contentType);
  if (secure) request.chain_check = pins_of_host;

  platform::TransportResult result = session.Perform(request);
  using Outcome = platform::TransportResult::Outcome;
  if (secure && result.connected) {
    // The web processes get this origin as checked, under this table.
    pins.MarkValidated(PinStore::ValidationKey(host, target_port), table);
  }
  // No connection stood, or its chain was refused: told as the pre-flight
  // told it, which did not tell a network failure from a pin mismatch.
  const std::string refused_text =
      "Pre-flight SSL Pin validation FAILED for " + host + ". MITM Attack Prevented!";
  if (secure && !result.connected && result.outcome == Outcome::kSendFailed) {
    return Failure(refused_text);
  }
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
    case Outcome::kChainRejected: {
      ApiResponse refused = Failure(refused_text);
      refused.interceptedHost = InterceptedHost(host);
      return refused;
    }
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
