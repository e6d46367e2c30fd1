/*
 * Runs a WebSocket echo endpoint over TLS. Start builds an SSL context with
 * ConfigureServerContext, binds the listener and launches AcceptLoop, which starts one thread
 * running Serve per accepted socket. Serve completes the TLS handshake; Converse then reads the
 * HTTP upgrade, logs it, answers 101 or 400 and exchanges frames. Every blocking wait polls with a
 * 200 ms timeout and rechecks the shared stopping_ flag, so Stop can join all threads soon after
 * setting it. ctx_ is shared by all connection threads and freed only after they are joined.
 */
#include "websocket_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

#include "common/text.h"
#include "mivora_routes.h"

namespace tavrin::mivora_server {

namespace {

// The fixed string the WebSocket handshake appends to the client's key before hashing.
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr std::size_t kMaxHandshakeBytes = 16 * 1024;
// A frame announcing a longer payload ends the conversation before its payload is read.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;
constexpr int kPollMs = 200;

// SSL_shutdown sends the TLS close notice while the socket is still open; Serve closes the fd only
// after this deleter has run.
struct SslFree {
  void operator()(SSL* ssl) const {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
};

// The 20-byte SHA-1 digest gives 28 Base64 characters. The extra byte holds the terminator that
// EVP_EncodeBlock writes, and the resize drops it.
std::string AcceptKey(const std::string& key) {
  const std::string text = key + kAcceptGuid;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  out.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, length)));
  return out;
}

}  // namespace

// One TLS connection whose reads give up when the server stops.
class WebSocketServer::Connection {
 public:
  Connection(int fd, SSL* ssl, const std::atomic<bool>& stopping)
      : fd_(fd), ssl_(ssl), stopping_(stopping) {}

  // Up to `size` bytes; 0 at the end of the stream, on an error or on stop.
  std::size_t Read(char* data, std::size_t size) {
    while (!stopping_) {
      // Decrypted bytes already buffered in the SSL object would not make the socket readable, so
      // poll runs only when none are pending. Its timeout lets the loop notice stopping_.
      if (SSL_pending(ssl_.get()) == 0) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, kPollMs);
        if (ready < 0) return 0;
        if (ready == 0) continue;
      }
      const int n = SSL_read(ssl_.get(), data, static_cast<int>(size));
      if (n > 0) return static_cast<std::size_t>(n);
      const int reason = SSL_get_error(ssl_.get(), n);
      // WANT_READ or WANT_WRITE means no full record is available yet, so the loop polls again;
      // any other error counts as the end of the stream.
      if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) return 0;
    }
    return 0;
  }

  bool ReadExactly(char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
      const std::size_t n = Read(data + done, size - done);
      if (n == 0) return false;
      done += n;
    }
    return true;
  }

  bool Write(std::string_view bytes) {
    return SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size())) ==
           static_cast<int>(bytes.size());
  }

  // Polls between attempts so that a stop also ends a handshake the client stalls.
  bool Handshake() {
    while (!stopping_) {
      const int n = SSL_accept(ssl_.get());
      if (n == 1) return true;
      const int reason = SSL_get_error(ssl_.get(), n);
      if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) return false;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, kPollMs);
    }
    return false;
  }

 private:
  int fd_;
  std::unique_ptr<SSL, SslFree> ssl_;
  const std::atomic<bool>& stopping_;
};

namespace {

using Connection = WebSocketServer::Connection;

std::string Frame(unsigned opcode, std::string_view payload) {
  // The first byte holds the FIN bit plus the opcode, and server frames carry no mask. "hello /x"
  // gives 0x81 0x08 and then the 8 bytes; a 300-byte payload gives 0x81 0x7E 0x01 0x2C.
  std::string frame(1, static_cast<char>(0x80 | opcode));
  if (payload.size() < 126) {
    frame += static_cast<char>(payload.size());
  } else {
    frame += static_cast<char>(126);
    frame += static_cast<char>((payload.size() >> 8) & 0xFF);
    frame += static_cast<char>(payload.size() & 0xFF);
  }
  frame += payload;
  return frame;
}

struct Message {
  unsigned opcode = 0;
  std::string payload;
};

// One client frame (always masked); nothing when the stream ends or the
// frame is too large.
std::optional<Message> ReadFrame(Connection& connection) {
  unsigned char head[2];
  if (!connection.ReadExactly(reinterpret_cast<char*>(head), 2)) return std::nullopt;
  // A 7-bit length, where 126 means a 2-byte and 127 an 8-byte big-endian length follows. For
  // example, 126 followed by 0x01 0x00 reads as 256.
  std::size_t length = head[1] & 0x7F;
  if (length >= 126) {
    unsigned char extended[8];
    const std::size_t bytes = length == 126 ? 2 : 8;
    if (!connection.ReadExactly(reinterpret_cast<char*>(extended), bytes)) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | extended[i];
  }
  if (length > kMaxMessageBytes) return std::nullopt;
  char mask[4] = {};
  // The mask is read only when the mask bit is set; otherwise it stays zero and the XOR below
  // leaves the payload unchanged.
  if ((head[1] & 0x80) != 0 && !connection.ReadExactly(mask, 4)) return std::nullopt;
  Message message{head[0] & 0x0Fu, std::string(length, '\0')};
  if (!connection.ReadExactly(message.payload.data(), length)) return std::nullopt;
  for (std::size_t i = 0; i < length; ++i) message.payload[i] ^= mask[i % 4];
  return message;
}

// The opening handshake's request line and headers; nothing when the client
// sends no complete head.
std::optional<MivoraRequest> ReadHandshake(Connection& connection) {
  std::string head;
  char buffer[1024];
  // Reads in 1 KiB pieces until the blank line ending the head appears or 16 KiB have arrived. A
  // head still incomplete at that size is refused.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHandshakeBytes) {
    const std::size_t n = connection.Read(buffer, sizeof buffer);
    if (n == 0) return std::nullopt;
    head.append(buffer, n);
  }
  const std::size_t end = head.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  MivoraRequest request;
  std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  // "GET /chat?x=1 HTTP/1.1" gives method "GET", path "/chat" and query "x=1".
  const std::size_t first = request_line.find(' ');
  const std::size_t second = request_line.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos) return std::nullopt;
  request.method = request_line.substr(0, first);
  const std::string target = request_line.substr(first + 1, second - first - 1);
  const std::size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);
  // Each pass takes the line after line_end. The last header line ends at end itself, which stops
  // the loop. Lines without a colon are skipped, and leading spaces of a value are removed.
  while (line_end < end) {
    const std::size_t next = head.find("\r\n", line_end + 2);
    const std::string line = head.substr(line_end + 2, next - line_end - 2);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      request.headers.emplace_back(line.substr(0, colon),
                                   value == std::string::npos ? "" : line.substr(value));
    }
    line_end = next;
  }
  return request;
}

}  // namespace

Result<void> WebSocketServer::Start(const std::string& address, int port,
                                    const TlsIdentity& identity) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr)
    return MakeError(ErrorCode::kInternal, "cannot create the WebSocket TLS context");
  if (Result<void> configured = ConfigureServerContext(*ctx, identity); !configured) {
    SSL_CTX_free(ctx);
    return configured;
  }
  // Stored before the listener is set up, so a failure below still leaves the context for Stop to
  // free.
  ctx_ = ctx;
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  if (listener_ < 0 || inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      listen(listener_, 16) != 0) {
    return MakeError(ErrorCode::kIo,
                     "cannot listen for WebSockets on " + address + ":" + std::to_string(port));
  }
  acceptor_ = std::thread(&WebSocketServer::AcceptLoop, this);
  return Ok();
}

void WebSocketServer::Stop() {
  stopping_ = true;
  // The acceptor is joined first so no thread is added to connections_ after the swap. Connection
  // threads end within a poll interval of stopping_, and only then are the listener and the
  // context they use released.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard guard(lock_);
    connections.swap(connections_);
  }
  for (std::thread& thread : connections) thread.join();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
  if (ctx_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
  ctx_ = nullptr;
}

void WebSocketServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (fd < 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    std::lock_guard guard(lock_);
    // Connection threads stay in connections_ until Stop joins them.
    connections_.emplace_back(&WebSocketServer::Serve, this, fd, std::string(text));
  }
}

void WebSocketServer::Serve(int fd, std::string remote) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  if (ssl == nullptr) {
    close(fd);
    return;
  }
  SSL_set_fd(ssl, fd);
  {
    Connection connection(fd, ssl, stopping_);
    if (connection.Handshake()) Converse(connection, remote);
  }  // the connection frees the TLS state
  close(fd);
}

void WebSocketServer::Converse(Connection& connection, const std::string& remote) {
  const std::optional<MivoraRequest> request = ReadHandshake(connection);
  if (!request) return;
  const std::string key = request->Header("Sec-WebSocket-Key");
  const bool upgrade = request->method == "GET" && !key.empty() &&
                       EqualsIgnoreAsciiCase(request->Header("Upgrade"), "websocket");
  // Logged before any reply, with the status the client is about to receive.
  log_.Append({{"scheme", "wss"},
               {"method", request->method},
               {"path", request->path},
               {"query", request->query},
               {"headers", HeadersToJson(request->headers)},
               {"body", ""},
               {"status", upgrade ? 101 : 400},
               {"remote", remote}});
  if (!upgrade) {
    connection.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  if (!connection.Write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                        "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                        AcceptKey(key) + "\r\n\r\n") ||
      !connection.Write(Frame(0x1, "hello " + request->path))) {
    return;
  }
  while (const std::optional<Message> message = ReadFrame(connection)) {
    if (message->opcode == 0x8) {  // close: answer it and end
      // A close payload starts with a 2-byte status code, and only that is echoed. Binary, pong
      // and continuation frames get no answer.
      connection.Write(Frame(0x8, message->payload.substr(0, 2)));
      return;
    }
    if (message->opcode == 0x9) connection.Write(Frame(0xA, message->payload));  // ping
    if (message->opcode == 0x1) connection.Write(Frame(0x1, message->payload));  // text
  }
}

}  // namespace tavrin::mivora_server
