// A WebSocket listener over TLS for tests of pages that use WebSockets: it
// logs each opening handshake like any other request, greets the client with
// one text message ("hello " + path) and echoes every text message back.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "request_log.h"
#include "tls_identity.h"

namespace tavrin::mivora_server {

class WebSocketServer {
 public:
  explicit WebSocketServer(RequestLog& log) : log_(log) {}
  ~WebSocketServer() { Stop(); }
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  // Listens on address:port with the identity's certificate. Fails when the
  // certificate or the port cannot be used.
  Result<void> Start(const std::string& address, int port, const TlsIdentity& identity);
  // Closes the listener and every connection, and waits for their threads.
  void Stop();

  class Connection;  // one client, defined with the server

 private:
  void AcceptLoop();
  void Serve(int fd, std::string remote);
  void Converse(Connection& connection, const std::string& remote);

  RequestLog& log_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<std::thread> connections_;
};

}  // namespace tavrin::mivora_server
