// One HTTP(S) exchange at a time over the system's HTTP and TLS libraries.
// The request layer of the network subsystem builds on this; nothing here knows about the
// platform, pins or headers policy. Certificate verification always stays on.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/request_url.h"

namespace tavrin::platform {

struct TransportTimeouts {
  std::chrono::milliseconds resolve{10000};
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds send{30000};
  std::chrono::milliseconds receive{30000};
};

// Called with the public-key hashes (standard Base64 of SHA-256 over the DER
// SubjectPublicKeyInfo) of the chain that the TLS library verified, server
// certificate first: during the handshake of a new connection, and again
// before each request goes out on a connection, new or kept alive, with the
// chain that connection was made with. Returning false aborts the handshake,
// or the request, before anything is sent.
using ChainCheck = std::function<bool(const std::vector<std::string>& chain_pins)>;

struct TransportRequest {
  explicit TransportRequest(RequestUrl target) : url(std::move(target)) {}

  RequestUrl url;  // connected to exactly as parsed
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  ChainCheck chain_check;  // may be empty: no pinning
};

struct TransportResult {
  enum class Outcome {
    kOk,             // a status line was read and the whole body received
    kSetupFailed,    // the handle or an option could not be set
    kSendFailed,     // nothing came back: resolve, connect, TLS or send failure
    kChainRejected,  // the chain check refused the server
    kReceiveFailed,  // the answer broke off after its status line
    kBodyTooLarge,   // the body exceeded the cap
  };
  Outcome outcome = Outcome::kSetupFailed;
  long status = 0;  // also on a failure, when a status line was read
  // The status line's reason phrase (may be empty) and the answer's headers
  // in the order they came, names as sent, a repeated name (Set-Cookie) once
  // per line; also on a failure, when the head was read. A 1xx interim
  // answer's head is not among them.
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The transport library's own number and text for a failure; the failure
  // texts people see show the number.
  int transport_code = 0;
  std::string transport_text;
  // The connection stood, its chain verified and checked, when the exchange
  // ended: a failure without it came before anything was sent.
  bool connected = false;
};

// A reusable exchange handle. Consecutive Perform calls on one session may
// share a kept-alive connection (when allowed); the chain check then applies
// to the chain of that connection, which was checked when it was made and is
// checked again for every request on it. Every new connection makes a full
// handshake (no TLS session resumption, which would skip the verification).
class HttpsSession {
 public:
  HttpsSession(std::string user_agent, TransportTimeouts timeouts, std::size_t max_body_bytes);
  ~HttpsSession();
  HttpsSession(const HttpsSession&) = delete;
  HttpsSession& operator=(const HttpsSession&) = delete;

  bool valid() const;
  // When false, every Perform opens a fresh connection.
  void set_connection_reuse(bool reuse) { reuse_ = reuse; }
  void set_timeouts(TransportTimeouts timeouts);

  TransportResult Perform(const TransportRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool reuse_ = true;
};

// Starts reading the system's trusted roots on a thread of its own, so that
// the first handshake finds them parsed. Without it, the first handshake
// reads them itself. They are read once per process either way.
void PrepareHttps();

// Standard Base64 of SHA-256 over the DER SubjectPublicKeyInfo of each
// certificate in a PEM file (tests and the local platform use it).
std::vector<std::string> PinsOfPemChain(const std::string& pem_path);

}  // namespace tavrin::platform
