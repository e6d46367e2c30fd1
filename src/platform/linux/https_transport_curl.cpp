#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>

#include "common/text.h"
#include "platform/crypto.h"
#include "platform/https_transport.h"
#include "platform/linux/curl_handles.h"
#include "platform/linux/parsed_url_curl.h"
#include "platform/response_head.h"
#include "platform/stop_signals.h"
#include "platform/unique_handle.h"

namespace tavrin::platform {

namespace {

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Empty when the key cannot be encoded (such a certificate is skipped).
std::string SpkiPin(X509* cert) {
  unsigned char* der = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
  if (length <= 0) return {};
  std::string pin = PinOfPublicKeyInfo(
      std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length)));
  OPENSSL_free(der);
  return pin;
}

// The system's trusted roots, parsed once per process: reading the bundle for
// every connection would cost more than the exchange itself.
X509_STORE* LoadTrustStore() {
  GlobalInitOnce();
  UniquePtr<X509_STORE, X509_STORE_free> loaded(X509_STORE_new());
  if (!loaded) return nullptr;
  const char* bundle = std::getenv("SSL_CERT_FILE");
  if (bundle == nullptr) bundle = "/etc/ssl/certs/ca-certificates.crt";
  if (X509_STORE_load_file(loaded.get(), bundle) != 1 &&
      X509_STORE_set_default_paths(loaded.get()) != 1) {
    return nullptr;
  }
  return loaded.release();
}

// The parse runs on a thread of its own from the first call on, so that a
// caller who starts it early finds it done when the first handshake needs it.
// The library is set up on the calling thread first: its clean-up at exit is
// then registered before this future, so it runs after the future has waited
// for the parse, never under a parse still running.
const std::shared_future<X509_STORE*>& TrustStoreLoad() {
  static const std::shared_future<X509_STORE*> load = [] {
    GlobalInitOnce();
    try {
      return std::async(std::launch::async, &LoadTrustStore).share();
    } catch (const std::system_error&) {
      return std::async(std::launch::deferred, &LoadTrustStore).share();  // no thread to spare
    }
  }();
  return load;
}

X509_STORE* TrustStore() {
  return TrustStoreLoad().get();
}

// The public-key hashes of the chain verified when a connection was made,
// kept on that connection's TLS object: a request on a kept-alive connection
// is checked against the chain of that very connection, never another's.
struct VerifiedPins {
  std::vector<std::string> pins;
};

void FreeVerifiedPins(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
  delete static_cast<VerifiedPins*>(pointer);
}

int VerifiedPinsIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &FreeVerifiedPins);
  return index;
}

// Sockets stay out of the programs this process starts.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* address) {
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace

struct HttpsSession::Impl {
  CurlPtr curl;
  std::string user_agent;
  TransportTimeouts timeouts;
  std::size_t max_body = 0;
  char error_text[CURL_ERROR_SIZE] = {};

  // State of the running exchange, read by the C callbacks.
  ResponseHeadReader head;
  std::string body;
  bool too_large = false;
  const ChainCheck* chain_check = nullptr;
  bool secure = false;
  bool chain_rejected = false;

  // The send and receive time-outs: the longest the line may stay silent once
  // the connection stands.
  std::chrono::steady_clock::duration idle_limit{};
  bool connected = false;  // before that, the connect time-out applies
  std::chrono::steady_clock::time_point last_activity;
  curl_off_t bytes_moved = 0;
  bool idle_timed_out = false;

  bool Checked(const std::vector<std::string>& pins) const {
    try {
      return chain_check == nullptr || !*chain_check || (*chain_check)(pins);
    } catch (...) {
      return false;  // never let an exception cross the TLS library
    }
  }

  // The connection stands, new or kept alive, and nothing is sent yet: the
  // chain it was made with meets this request's check, against the pins in
  // force now, or the request never goes out.
  bool ConnectionPasses() {
    if (!secure || chain_check == nullptr || !*chain_check) return true;
    curl_tlssessioninfo* tls = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_TLS_SSL_PTR, &tls) != CURLE_OK || tls == nullptr ||
        tls->backend != CURLSSLBACKEND_OPENSSL || tls->internals == nullptr) {
      return false;
    }
    const auto* verified = static_cast<const VerifiedPins*>(
        SSL_get_ex_data(static_cast<SSL*>(tls->internals), VerifiedPinsIndex()));
    return verified != nullptr && Checked(verified->pins);
  }

  static int OnConnected(void* user, char*, char*, int, int) {
    auto* self = static_cast<Impl*>(user);
    self->connected = true;
    self->last_activity = std::chrono::steady_clock::now();
    if (!self->ConnectionPasses()) {
      self->chain_rejected = true;
      return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->last_activity = std::chrono::steady_clock::now();
    try {
      self->head.AddLine(std::string_view(data, size * count));
    } catch (...) {
      return 0;  // makes libcurl stop; never let an exception cross it
    }
    return size * count;
  }

  // Called at least once a second during the exchange. A rate limit would let
  // a burst of bytes stretch the silence that follows it; this counts the
  // silence itself.
  static int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* self = static_cast<Impl*>(user);
    // The program is ending: a request on the main thread would otherwise
    // hold it until its time-out.
    if (StopRequested()) return 1;
    if (!self->connected) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (received + sent != self->bytes_moved) {
      self->bytes_moved = received + sent;
      self->last_activity = now;
      return 0;
    }
    if (now - self->last_activity < self->idle_limit) return 0;
    self->idle_timed_out = true;
    return 1;  // makes libcurl stop
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const std::size_t bytes = size * count;
    if (self->body.size() + bytes > self->max_body) {
      self->too_large = true;
      return 0;  // makes libcurl stop with a write error
    }
    self->body.append(data, bytes);
    return bytes;
  }

  static int VerifyChain(X509_STORE_CTX* store, void* user) {
    auto* self = static_cast<Impl*>(user);
    const int verified = X509_verify_cert(store);
    if (verified <= 0) return verified;
    auto pins = std::make_unique<VerifiedPins>();
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store);
    for (int i = 0; chain != nullptr && i < sk_X509_num(chain); ++i) {
      std::string pin = SpkiPin(sk_X509_value(chain, i));
      if (!pin.empty()) pins->pins.push_back(std::move(pin));
    }
    const bool accepted = self->Checked(pins->pins);
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    // A renegotiation replaces the chain the connection was first made with.
    void* earlier = ssl != nullptr ? SSL_get_ex_data(ssl, VerifiedPinsIndex()) : nullptr;
    if (accepted && ssl != nullptr && SSL_set_ex_data(ssl, VerifiedPinsIndex(), pins.get()) == 1) {
      pins.release();  // freed with the connection
      delete static_cast<VerifiedPins*>(earlier);
      return 1;
    }
    self->chain_rejected = !accepted;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }

  static CURLcode OnSslContext(CURL*, void* ssl_ctx, void* user) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    X509_STORE* store = TrustStore();
    if (store == nullptr || X509_STORE_up_ref(store) != 1) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(ctx, store);
    SSL_CTX_set_cert_verify_callback(ctx, &Impl::VerifyChain, user);
    return CURLE_OK;
  }
};

HttpsSession::HttpsSession(std::string user_agent, TransportTimeouts timeouts,
                           std::size_t max_body_bytes)
    : impl_(std::make_unique<Impl>()) {
  GlobalInitOnce();
  impl_->curl.reset(curl_easy_init());
  impl_->user_agent = std::move(user_agent);
  impl_->timeouts = timeouts;
  impl_->max_body = max_body_bytes;
}

HttpsSession::~HttpsSession() = default;

void HttpsSession::set_timeouts(TransportTimeouts timeouts) {
  impl_->timeouts = timeouts;
}

bool HttpsSession::valid() const {
  return impl_->curl != nullptr;
}

TransportResult HttpsSession::Perform(const TransportRequest& request) {
  TransportResult result;
  Impl& s = *impl_;
  if (!s.curl) return result;
  CURL* curl = s.curl.get();
  // Reset keeps the connection cache; every option is set afresh below.
  curl_easy_reset(curl);
  s.head = ResponseHeadReader();
  s.body.clear();
  s.too_large = false;
  s.chain_rejected = false;
  s.chain_check = &request.chain_check;
  // The check belongs to this request only; the handle outlives it.
  const struct Forget {
    Impl& s;
    ~Forget() { s.chain_check = nullptr; }
  } forget{s};
  s.secure = request.url.scheme() == "https";
  s.error_text[0] = '\0';

  if (!request.url.handle()) return result;
  if (StopRequested()) {
    result.outcome = TransportResult::Outcome::kSendFailed;
    result.transport_code = CURLE_ABORTED_BY_CALLBACK;
    result.transport_text = "the program is ending";
    return result;
  }

  SlistPtr headers;
  bool has_content_type = false;
  for (const auto& [name, value] : request.headers) {
    const std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return result;
    headers.release();
    headers.reset(grown);
    if (EqualsIgnoreAsciiCase(name, "Content-Type")) has_content_type = true;
  }
  const bool sends_body = request.method != "GET" && request.method != "HEAD";
  // libcurl would add a form content type and an Expect header on its own.
  for (const char* line :
       {sends_body && !has_content_type ? "Content-Type:" : nullptr, "Expect:"}) {
    if (line == nullptr) continue;
    curl_slist* grown = curl_slist_append(headers.get(), line);
    if (grown == nullptr) return result;
    headers.release();
    headers.reset(grown);
  }

  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    if (ok && curl_easy_setopt(curl, option, value) != CURLE_OK) ok = false;
  };
  // The parsed URL itself, not its text: libcurl connects to the host the
  // caller judged.
  set(CURLOPT_CURLU, request.url.handle()->url);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_USERAGENT, s.user_agent.c_str());
  set(CURLOPT_PROXY, "");  // ignore proxy environment variables
  set(CURLOPT_NOPROXY, "*");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // A resumed TLS session skips certificate verification, and with it the pin
  // check: every new connection makes a full handshake. Kept-alive connections
  // are what saves the handshakes.
  set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
  // The trusted roots come from the shared store that OnSslContext installs.
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_SSL_CTX_FUNCTION, &Impl::OnSslContext);
  set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&s));
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  set(CURLOPT_CONNECTTIMEOUT_MS,
      static_cast<long>((s.timeouts.resolve + s.timeouts.connect).count()));
  // Send and receive time-outs: give up when the line stays silent that long.
  s.idle_limit = std::max(s.timeouts.send, s.timeouts.receive);
  s.connected = false;
  s.bytes_moved = 0;
  s.idle_timed_out = false;
  set(CURLOPT_PREREQFUNCTION, &Impl::OnConnected);
  set(CURLOPT_PREREQDATA, static_cast<void*>(&s));
  set(CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&s));
  set(CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
  set(CURLOPT_XFERINFODATA, static_cast<void*>(&s));
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.max_body));
  set(CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&s));
  set(CURLOPT_ERRORBUFFER, s.error_text);
  set(CURLOPT_HTTPHEADER, headers.get());
  if (!reuse_) {
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_FORBID_REUSE, 1L);
  }
  if (request.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
  } else {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.data());
    set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (!ok) return result;

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  result.status = status;
  if (status > 0) {
    result.reason = s.head.TakeReason();
    result.headers = s.head.TakeHeaders();
  }
  // A silent line is a time-out, whichever timer noticed it.
  result.transport_code = static_cast<int>(s.idle_timed_out ? CURLE_OPERATION_TIMEDOUT : code);
  result.transport_text = s.idle_timed_out  ? "the line stayed silent past the time-out"
                          : s.error_text[0] ? s.error_text
                                            : curl_easy_strerror(code);

  result.connected = s.connected && !s.chain_rejected;
  if (s.chain_rejected) {
    result.outcome = TransportResult::Outcome::kChainRejected;
    return result;
  }
  if (code != CURLE_OK) {
    if (s.too_large || code == CURLE_FILESIZE_EXCEEDED) {
      result.outcome = TransportResult::Outcome::kBodyTooLarge;
    } else {
      // Once the request could be sent, a failure is the answer's: a time-out
      // waiting for it, or a connection that broke off.
      curl_off_t pretransfer = 0;
      curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
      const bool sent = status > 0 || (pretransfer > 0 && code != CURLE_SEND_ERROR);
      result.outcome =
          sent ? TransportResult::Outcome::kReceiveFailed : TransportResult::Outcome::kSendFailed;
    }
    return result;
  }
  result.outcome = TransportResult::Outcome::kOk;
  result.status = status;
  result.body = std::move(s.body);
  return result;
}

void PrepareHttps() {
  (void)TrustStoreLoad();
}

std::vector<std::string> PinsOfPemChain(const std::string& pem_path) {
  std::vector<std::string> pins;
  const UniquePtr<FILE, std::fclose> file(std::fopen(pem_path.c_str(), "r"));
  if (!file) return pins;
  while (
      const UniquePtr<X509, X509_free> cert{PEM_read_X509(file.get(), nullptr, nullptr, nullptr)}) {
    std::string pin = SpkiPin(cert.get());
    if (!pin.empty()) pins.push_back(std::move(pin));
  }
  return pins;
}

}  // namespace tavrin::platform
