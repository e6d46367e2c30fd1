#include "http_server.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "common/text.h"
#include "fault_answers.h"
#include "mivora_routes.h"
#include "request_log.h"
#include "sample_content.h"
#include "websocket_server.h"

namespace tavrin::mivora_server {

namespace {

std::atomic<bool> listenFailed{false};

// Set while the routes answer a request on this thread; a request that the
// HTTP library itself rejects (malformed, no length) never sets it.
thread_local bool routedThisRequest = false;

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

// The library files the peer's address under these names among the request
// headers; they were never sent, so they stay out of the log and the echo.
bool IsLibraryPseudoHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

MivoraRequest FromLibrary(const httplib::Request& req) {
  MivoraRequest out;
  out.method = req.method;
  const auto question = req.target.find('?');
  out.path = req.target.substr(0, question);
  if (question != std::string::npos) out.query = req.target.substr(question + 1);
  for (const auto& [name, value] : req.headers) {
    if (!IsLibraryPseudoHeader(name)) out.headers.emplace_back(name, value);
  }
  out.body = req.body;
  return out;
}

// Wall-clock nanoseconds, comparable with the marks of the benchmarks.
long long WallClockNs() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// Delays answers under the chosen prefix ("/" for every answer).
void DelayIfAsked(const ServeOptions& options, const std::string& path) {
  if (options.delayMs > 0 && StartsWith(path, options.delayPrefix)) {
    // Tests wait for this line to know the client waits for the answer.
    std::cerr << "mivora-server: holding " + path + "\n" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(options.delayMs));
  }
}

nlohmann::json LogLine(const char* scheme, const httplib::Request& raw,
                       const MivoraRequest& request, int status, long long receivedNs) {
  nlohmann::json line = {{"scheme", scheme},
                         {"method", request.method},
                         {"path", request.path},
                         {"query", request.query},
                         {"headers", HeadersToJson(request.headers)},
                         {"body", request.body},
                         {"status", status},
                         {"remote", raw.remote_addr},
                         // The client's port names the connection a request came on.
                         {"remote_port", raw.remote_port}};
  line["received_ns"] = receivedNs;
  return line;
}

class Handler {
 public:
  Handler(const ServeOptions& options, const MivoraRoutes& routes, RequestLog& log)
      : options_(options), routes_(routes), log_(log) {}

  void Serve(const char* scheme, const httplib::Request& req, httplib::Response& res) const {
    const long long received = WallClockNs();
    routedThisRequest = true;
    const MivoraRequest request = FromLibrary(req);
    if (options_.fault && FaultApplies(*options_.fault, request.method, request.path)) {
      log_.Append(LogLine(scheme, req, request, ServeFault(*options_.fault, res), received));
      return;
    }
    DelayIfAsked(options_, request.path);
    const MivoraAnswer answer = routes_.Answer(request);
    // Logged before the answer goes out, so a client that has its answer
    // finds the line already written.
    nlohmann::json line = LogLine(scheme, req, request, answer.status, received);
    if (answer.logNote.is_object()) line.update(answer.logNote);
    log_.Append(line);

    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    if (!answer.contentType.empty()) res.set_content(answer.body, answer.contentType);
  }

  void Install(httplib::Server& server, const char* scheme) const {
    auto handle = [this, scheme](const httplib::Request& req, httplib::Response& res) {
      Serve(scheme, req, res);
    };
    // Every method and path reaches the routes, so unknown ones are logged too.
    const char* const any = ".*";
    server.Get(any, handle);
    server.Put(any, handle);
    server.Post(any, handle);
    server.Delete(any, handle);
    server.Options(any, handle);
    server.Patch(any, handle);
    // Requests the library answers by itself are logged too, after the fact.
    server.set_logger([this, scheme](const httplib::Request& req, const httplib::Response& res) {
      if (!routedThisRequest) {
        nlohmann::json line = LogLine(scheme, req, FromLibrary(req), res.status, WallClockNs());
        line["rejected_by_http_layer"] = true;
        log_.Append(line);
      }
      routedThisRequest = false;
    });
  }

 private:
  const ServeOptions& options_;
  const MivoraRoutes& routes_;
  RequestLog& log_;
};

// The contexts a handshake may be moved to once its client has said hello.
struct HandshakeFaces {
  SSL_CTX* unpinned = nullptr;  // *.unpinned.example
  SSL_CTX* rogue = nullptr;     // --two-faced: every connection after the first
  std::atomic<int> connections{0};
};

// Marks a connection whose face is chosen: a client may say hello twice in
// one handshake (a retry), which must not count as a new connection.
int FaceChosenIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

int ServerNameCallback(SSL* ssl, int* /*alert*/, void* arg) {
  auto* faces = static_cast<HandshakeFaces*>(arg);
  if (faces->rogue != nullptr && SSL_get_ex_data(ssl, FaceChosenIndex()) == nullptr) {
    SSL_set_ex_data(ssl, FaceChosenIndex(), faces);
    if (faces->connections.fetch_add(1) > 0) {
      SSL_set_SSL_CTX(ssl, faces->rogue);
      return SSL_TLSEXT_ERR_OK;
    }
  }
  const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
  if (faces->unpinned != nullptr && name != nullptr) {
    const std::string host = AsciiLower(name);
    if (host == "unpinned.example" || EndsWith(host, ".unpinned.example")) {
      SSL_set_SSL_CTX(ssl, faces->unpinned);
    }
  }
  return SSL_TLSEXT_ERR_OK;
}

// A resumed session would carry the first connection's genuine handshake
// over to a later one, which a real interceptor cannot do.
void NoResumption(SSL_CTX& ctx) {
  SSL_CTX_set_session_cache_mode(&ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_options(&ctx, SSL_OP_NO_TICKET);
  SSL_CTX_set_num_tickets(&ctx, 0);
}

void Listen(httplib::Server& server) {
  if (!server.listen_after_bind()) {
    listenFailed = true;
    kill(getpid(), SIGTERM);  // wakes the main thread's wait
  }
}

void WaitRunning(const httplib::Server& server) {
  while (!server.is_running() && !listenFailed) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int RunServe(const ServeOptions& options) {
  const Result<ChainPins> computed = ComputeChainPins(options.identity, options.issuers);
  if (!computed) {
    std::cerr << "mivora-server: " << computed.error().message << "\n";
    return 1;
  }
  const ChainPins& chain = *computed;
  RouteSettings settings;
  settings.versionAnswer = options.versionAnswer;
  settings.versionStatus = options.versionStatus;
  settings.pinListAnswer = options.pinListAnswer.value_or(BuildPinListJson(chain.pins));
  settings.samplePdf = BuildSamplePdf();
  settings.pagesDir = options.pagesDir;
  settings.updatesDir = options.updatesDir;
  settings.runtimeInstaller = options.runtimeInstaller;
  const MivoraRoutes routes(std::move(settings));

  RequestLog log;
  if (!options.logFile.empty()) {
    if (Result<void> opened = log.Open(options.logFile); !opened) {
      std::cerr << "mivora-server: " << opened.error().message << "\n";
      return 1;
    }
  }

  std::unique_ptr<SSL_CTX, SslCtxFree> unpinnedCtx;
  if (options.unpinnedBySni) {
    unpinnedCtx.reset(SSL_CTX_new(TLS_server_method()));
    const Result<void> configured =
        unpinnedCtx ? ConfigureServerContext(*unpinnedCtx, options.unpinnedIdentity)
                    : MakeError(ErrorCode::kInternal, "cannot create a TLS context");
    if (!configured) {
      std::cerr << "mivora-server: " << configured.error().message << "\n";
      return 1;
    }
  }
  std::unique_ptr<SSL_CTX, SslCtxFree> rogueCtx;
  if (options.twoFaced) {
    rogueCtx.reset(SSL_CTX_new(TLS_server_method()));
    const Result<void> configured =
        rogueCtx ? ConfigureServerContext(*rogueCtx, options.rogueIdentity)
                 : MakeError(ErrorCode::kInternal, "cannot create a TLS context");
    if (!configured) {
      std::cerr << "mivora-server: " << configured.error().message << "\n";
      return 1;
    }
    NoResumption(*rogueCtx);
  }
  HandshakeFaces faces;
  faces.unpinned = unpinnedCtx.get();
  faces.rogue = rogueCtx.get();
  std::string error;
  httplib::SSLServer https([&](SSL_CTX& ctx) {
    if (Result<void> configured = ConfigureServerContext(ctx, options.identity); !configured) {
      error = configured.error().message;
      return false;
    }
    if (options.twoFaced) NoResumption(ctx);
    if (faces.unpinned != nullptr || faces.rogue != nullptr) {
      SSL_CTX_set_tlsext_servername_callback(&ctx, ServerNameCallback);
      SSL_CTX_set_tlsext_servername_arg(&ctx, &faces);
    }
    return true;
  });
  if (!https.is_valid()) {
    std::cerr << "mivora-server: " << error << "\n";
    return 1;
  }
  httplib::Server http;

  // Signals are taken by sigwait below; the server threads must not get them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up mid-answer must not end the server.
  signal(SIGPIPE, SIG_IGN);

  // Headers and body go out in separate writes: without this, delayed
  // acknowledgements hold every answer back by tens of milliseconds.
  https.set_tcp_nodelay(true);
  http.set_tcp_nodelay(true);
  // As many requests per connection as a production server allows, not the
  // library's five.
  https.set_keep_alive_max_count(100);
  http.set_keep_alive_max_count(100);
  // The two-faced interceptor answers each request with "Connection: close",
  // so every further request needs a connection of its own.
  if (options.twoFaced) https.set_keep_alive_max_count(1);
  const Handler handler(options, routes, log);
  handler.Install(https, "https");
  if (!https.bind_to_port(options.address, options.port)) {
    std::cerr << "mivora-server: cannot listen on " << options.address << ":" << options.port
              << "\n";
    return 1;
  }
  std::cerr << "mivora-server: listening on https://" << options.address << ":" << options.port
            << " (" << chain.subjects.front() << ")\n";
  for (const auto& subject : chain.subjects)
    std::cerr << "mivora-server: chain " << subject << "\n";
  for (const auto& pin : chain.pins) std::cerr << "mivora-server: pin " << pin << "\n";
  if (options.httpPort != 0) {
    handler.Install(http, "http");
    if (!http.bind_to_port("127.0.0.1", options.httpPort)) {
      std::cerr << "mivora-server: cannot listen on 127.0.0.1:" << options.httpPort << "\n";
      return 1;
    }
    std::cerr << "mivora-server: listening on http://127.0.0.1:" << options.httpPort << "\n";
  }

  WebSocketServer sockets(log);
  if (options.wsPort != 0) {
    if (Result<void> started = sockets.Start(options.address, options.wsPort, options.wsIdentity);
        !started) {
      std::cerr << "mivora-server: " << started.error().message << "\n";
      return 1;
    }
    std::cerr << "mivora-server: listening on wss://" << options.address << ":" << options.wsPort
              << "\n";
  }

  std::thread httpsThread(Listen, std::ref(https));
  std::thread httpThread;
  if (options.httpPort != 0) httpThread = std::thread(Listen, std::ref(http));
  // stop() only reaches a server that is already running.
  WaitRunning(https);
  if (options.httpPort != 0) WaitRunning(http);

  int received = 0;
  sigwait(&stopSignals, &received);
  EndFaultWaits();
  https.stop();
  http.stop();
  sockets.Stop();
  httpsThread.join();
  if (httpThread.joinable()) httpThread.join();
  if (listenFailed) {
    std::cerr << "mivora-server: a listener stopped unexpectedly\n";
    return 1;
  }
  std::cerr << "mivora-server: stopped\n";
  return 0;
}

}  // namespace tavrin::mivora_server
