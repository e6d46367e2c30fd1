// One HTTP(S) exchange over WinHTTP, with the same contract as the Linux
// floor's transport: no proxy, no redirects, no cookies, TLS 1.2 or later,
// certificate verification always on, and the chain check of each request
// run on its connection's chain before any byte of the request goes out.
#include <windows.h>
// After windows.h:
#include <winhttp.h>

#include <charconv>
#include <future>
#include <system_error>

#include "platform/https_transport.h"
#include "platform/response_head.h"
#include "platform/stop_signals.h"
#include "platform/windows/certificate_chain_pins.h"
#include "platform/windows/parsed_url_windows.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"
#include "platform/windows/wine_send_after_close.h"
#include "platform/windows/winhttp_errors.h"

namespace tavrin::platform {

namespace {

using Outcome = TransportResult::Outcome;

// What the status callback of one exchange is given and finds.
struct Exchange {
  const ChainCheck* chain_check = nullptr;
  bool secure = false;
  UniqueInternet* request = nullptr;  // closed by the callback to cancel the request
  bool connected = false;             // the connection stands and passed the check
  bool rejected = false;              // the check refused the chain
  bool unverified = false;            // no trusted chain could be built for the check

  bool ConnectionPasses(HINTERNET handle) noexcept {
    if (!secure || chain_check == nullptr || !*chain_check) return true;
    try {
      const CERT_CONTEXT* server = nullptr;
      DWORD size = sizeof(server);
      if (!WinHttpQueryOption(handle, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) ||
          server == nullptr) {
        unverified = true;
        return false;
      }
      const UniqueCertificate owned(server);
      const std::optional<std::vector<std::string>> pins = PinsOfTrustedChain(*server);
      if (!pins) {
        unverified = true;
        return false;
      }
      rejected = !(*chain_check)(*pins);
    } catch (...) {
      rejected = true;  // never let an exception cross WinHTTP
    }
    return !rejected;
  }
};

// Called just before the request goes out, on a new connection and on a
// kept-alive one alike: the chain the connection was made with meets this
// request's check, against the pins in force now, or nothing is sent.
void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, void*, DWORD) {
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || context == 0) return;
  Exchange& exchange = *reinterpret_cast<Exchange*>(context);
  if (exchange.ConnectionPasses(handle)) {
    exchange.connected = true;
    return;
  }
  wine_send_after_close::ShutDownConnectionOf(handle);
  // Closing the request from this callback is how WinHTTP cancels it.
  WinHttpCloseHandle(exchange.request->release());
}

bool SetNumber(HINTERNET handle, DWORD option, DWORD value) {
  return WinHttpSetOption(handle, option, &value, sizeof(value)) != FALSE;
}

DWORD Milliseconds(std::chrono::milliseconds duration) {
  return static_cast<DWORD>(duration.count());
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool HasHeader(HINTERNET request, DWORD header) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, header, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                      &size, WINHTTP_NO_HEADER_INDEX);
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// The length of the body the answer announces, or nothing: a chunked body,
// or an answer that has none whatever its headers say.
std::optional<std::uint64_t> AnnouncedLength(HINTERNET request, std::string_view method,
                                             long status) {
  if (method == "HEAD" || status < 200 || status == 204 || status == 304 ||
      HasHeader(request, WINHTTP_QUERY_TRANSFER_ENCODING)) {
    return std::nullopt;
  }
  wchar_t text[32] = {};
  DWORD size = sizeof(text);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  const std::string digits = Utf8FromWide(std::wstring_view(text, size / sizeof(wchar_t)));
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return length;
}

// The answer's head as the library keeps it: its status line, then one
// "Name: value" line per header, in the order they came.
void ReadHead(HINTERNET request, TransportResult& result) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return;
  std::wstring raw(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return;
  }
  raw.resize(size / sizeof(wchar_t));
  const std::string head = Utf8FromWide(raw);
  ResponseHeadReader reader;
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t end = head.find('\n', start);
    reader.AddLine(std::string_view(head).substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  result.reason = reader.TakeReason();
  result.headers = reader.TakeHeaders();
}

TransportResult Failed(TransportResult result, Outcome outcome, DWORD error) {
  // Wine passes on the socket's own number for a silent line; a time-out is
  // WinHTTP's time-out whichever timer noticed it.
  if (error == WSAETIMEDOUT) error = ERROR_WINHTTP_TIMEOUT;
  result.outcome = outcome;
  result.transport_code = static_cast<int>(error);
  result.transport_text = WinHttpErrorText(error);
  return result;
}

// The request's own headers, and its length when it carries a body. False
// when WinHTTP refuses one, or when one holds a line break (it would add a
// header nobody asked for).
bool AddHeaders(HINTERNET handle, const TransportRequest& request, bool sends_body) {
  std::vector<std::pair<std::string, std::string>> headers = request.headers;
  if (sends_body) headers.emplace_back("Content-Length", std::to_string(request.body.size()));
  for (const auto& [name, value] : headers) {
    if (HasLineBreak(name) || HasLineBreak(value)) {
      SetLastError(ERROR_WINHTTP_INVALID_HEADER);
      return false;
    }
    const std::wstring line = WideFromUtf8(name + ": " + value);
    if (!WinHttpAddRequestHeaders(handle, line.c_str(), static_cast<DWORD>(line.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD)) {
      return false;
    }
  }
  return true;
}

// The answer to a request that went out: its status, then the whole body.
TransportResult Receive(HINTERNET handle, std::string_view method, std::size_t max_body,
                        TransportResult result) {
  if (!WinHttpReceiveResponse(handle, nullptr)) {
    return Failed(result, Outcome::kReceiveFailed, GetLastError());
  }
  DWORD status = 0;
  DWORD size = sizeof(status);
  WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  result.status = static_cast<long>(status);
  ReadHead(handle, result);

  const auto too_large = [&result, max_body] {
    result.outcome = Outcome::kBodyTooLarge;
    result.transport_text = "the answer is larger than " + std::to_string(max_body) + " bytes";
    return result;
  };
  const std::optional<std::uint64_t> announced = AnnouncedLength(handle, method, result.status);
  if (announced && *announced > max_body) return too_large();
  std::string content;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(handle, &available)) {
      return Failed(result, Outcome::kReceiveFailed, GetLastError());
    }
    if (available == 0) break;
    if (content.size() + available > max_body) return too_large();
    const std::size_t start = content.size();
    content.resize(start + available);
    DWORD read = 0;
    if (!WinHttpReadData(handle, content.data() + start, available, &read)) {
      return Failed(result, Outcome::kReceiveFailed, GetLastError());
    }
    content.resize(start + read);
    if (read == 0) break;
  }
  if (announced && content.size() < *announced) {
    result = Failed(result, Outcome::kReceiveFailed, ERROR_WINHTTP_CONNECTION_ERROR);
    result.transport_text = "the answer broke off before its announced length";
    return result;
  }
  result.outcome = Outcome::kOk;
  result.body = std::move(content);
  return result;
}

void LoadTrustedRoots() {
  // Opening the store is what reads the roots; Wine builds it from the
  // machine's bundle then.
  const UniqueCertificateStore roots(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                    CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"Root"));
}

}  // namespace

struct HttpsSession::Impl {
  UniqueInternet session;
  TransportTimeouts timeouts;
  std::size_t max_body = 0;

  // Every option of a request, set afresh for each; false when one is refused.
  bool Configure(HINTERNET request, bool reuse) const {
    DWORD disabled =
        WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
    if (!reuse) disabled |= WINHTTP_DISABLE_KEEP_ALIVE;
    return SetNumber(request, WINHTTP_OPTION_DISABLE_FEATURE, disabled) &&
           SetNumber(request, WINHTTP_OPTION_REDIRECT_POLICY,
                     WINHTTP_OPTION_REDIRECT_POLICY_NEVER) &&
           SetNumber(request, WINHTTP_OPTION_AUTOLOGON_POLICY,
                     WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH) &&
           WinHttpSetTimeouts(request, static_cast<int>(timeouts.resolve.count()),
                              static_cast<int>(timeouts.connect.count()),
                              static_cast<int>(timeouts.send.count()),
                              static_cast<int>(timeouts.receive.count())) &&
           // The wait for the answer's headers is a silence like any other.
           SetNumber(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                     Milliseconds(timeouts.receive));
  }
};

HttpsSession::HttpsSession(std::string user_agent, TransportTimeouts timeouts,
                           std::size_t max_body_bytes)
    : impl_(std::make_unique<Impl>()) {
  impl_->timeouts = timeouts;
  impl_->max_body = max_body_bytes;
  impl_->session.reset(WinHttpOpen(WideFromUtf8(user_agent).c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!impl_->session) return;
  // TLS 1.2 or later; systems before TLS 1.3 refuse its flag.
  if (!SetNumber(impl_->session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS,
                 WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3) &&
      !SetNumber(impl_->session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS,
                 WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2)) {
    impl_->session.reset();
  }
}

HttpsSession::~HttpsSession() = default;

void HttpsSession::set_timeouts(TransportTimeouts timeouts) {
  impl_->timeouts = timeouts;
}

bool HttpsSession::valid() const {
  return impl_->session != nullptr;
}

TransportResult HttpsSession::Perform(const TransportRequest& request) {
  TransportResult result;
  const Impl& s = *impl_;
  const std::shared_ptr<const ParsedUrlHandle>& url = request.url.handle();
  if (!s.session || !url) return result;
  // The program is ending: nothing new goes out to hold it until a time-out.
  if (StopRequested()) {
    result.outcome = Outcome::kSendFailed;
    result.transport_code = ERROR_WINHTTP_OPERATION_CANCELLED;
    result.transport_text = "the program is ending";
    return result;
  }

  const UniqueInternet connection(WinHttpConnect(s.session.get(), url->host.c_str(), url->port, 0));
  if (!connection) return Failed(result, Outcome::kSetupFailed, GetLastError());
  static const wchar_t* kAnyType[] = {L"*/*", nullptr};
  // The target goes out exactly as read: WinHTTP escapes nothing more.
  const DWORD flags = (url->secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  UniqueInternet handle(WinHttpOpenRequest(connection.get(), WideFromUtf8(request.method).c_str(),
                                           url->object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           kAnyType, flags));
  const bool sends_body = request.method != "GET" && request.method != "HEAD";
  if (!handle || !s.Configure(handle.get(), reuse_)) {
    return Failed(result, Outcome::kSetupFailed, GetLastError());
  }
  if (!AddHeaders(handle.get(), request, sends_body)) {
    return Failed(result, Outcome::kSetupFailed, GetLastError());
  }

  Exchange exchange;
  exchange.chain_check = &request.chain_check;
  exchange.secure = url->secure;
  exchange.request = &handle;
  if (WinHttpSetStatusCallback(handle.get(), &OnStatus, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0) ==
      WINHTTP_INVALID_STATUS_CALLBACK) {
    return Failed(result, Outcome::kSetupFailed, GetLastError());
  }
  const auto body_size = static_cast<DWORD>(sends_body ? request.body.size() : 0);
  void* body = body_size > 0 ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA;
  const bool sent =
      WinHttpSendRequest(handle.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, body_size, body_size,
                         reinterpret_cast<DWORD_PTR>(&exchange)) != FALSE;
  const DWORD send_error = sent ? ERROR_SUCCESS : GetLastError();
  result.connected = exchange.connected;
  if (exchange.rejected) {
    result = Failed(result, Outcome::kChainRejected, ERROR_WINHTTP_OPERATION_CANCELLED);
    result.transport_text = "the server's chain failed the pin check; the request was not sent";
    return result;
  }
  if (exchange.unverified) {
    result = Failed(result, Outcome::kSendFailed, ERROR_WINHTTP_SECURE_FAILURE);
    result.transport_text =
        "no trusted chain of the server's certificate; the request was not sent";
    return result;
  }
  if (!sent) return Failed(result, Outcome::kSendFailed, send_error);
  return Receive(handle.get(), request.method, s.max_body, std::move(result));
}

void PrepareHttps() {
  static const std::shared_future<void> loading = [] {
    try {
      return std::async(std::launch::async, &LoadTrustedRoots).share();
    } catch (const std::system_error&) {
      return std::async(std::launch::deferred, &LoadTrustedRoots).share();  // no thread to spare
    }
  }();
  (void)loading;
}

}  // namespace tavrin::platform
