// The program's own answers to the web engine's page requests for the hosts
// under pins: the web host hands over a request as the engine asked it, the
// program's transport performs it on a worker thread with the chain check of
// the engine's connections (engine_pin_checks.h), and the outcome comes back
// on the main thread, ready to become the engine's response. So the engine
// itself never connects to such a host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "platform/https_transport.h"
#include "platform/request_url.h"

namespace tavrin::platform {

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

// A page request as the web host read it from the engine.
struct EngineRequest {
  explicit EngineRequest(RequestUrl target) : url(std::move(target)) {}

  RequestUrl url;
  std::string method = "GET";
  // As the engine gave them; OutgoingEngineHeaders decides which go out.
  HeaderPairs headers;
  std::string body;
};

// What the engine's response is made of: the answer as the server gave it,
// redirects included (the engine follows a 3xx through its own request hook
// again), with only the headers that still hold for the body handed over.
struct EngineAnswer {
  long status = 0;
  std::string reason;
  HeaderPairs headers;
  std::string body;
};

struct EngineAnswerFailure {
  enum class Kind {
    // The server's chain verified but failed the pins: the connection is
    // intercepted (the pin checks' callbacks have reported it already).
    kChainRefused,
    // Nothing was sent: no connection, no trusted chain, a request the
    // transport refused, or the program is ending.
    kSendFailed,
    // The request went out; the answer timed out or broke off.
    kReceiveFailed,
    // The body exceeded the cap.
    kTooLarge,
  };
  Kind kind = Kind::kSendFailed;
  std::string message;  // the transport's text, for the log
};

using EngineAnswerOutcome = Result<EngineAnswer, EngineAnswerFailure>;

class EngineRequestAnswers {
 public:
  struct Settings {
    // Sent with every request in place of the engine's header: the host
    // passes the engine's own, so the server sees one user agent.
    std::string userAgent;
    TransportTimeouts timeouts;
    // Lessons' documents and PDFs come whole through memory: a scanned
    // PDF of a few hundred pages stays below this; media the engine asks
    // for in ranges.
    std::size_t maxBodyBytes = std::size_t{256} << 20;
    // At most this many exchanges at once, each on a worker of its own;
    // the rest wait their turn in the order asked.
    int maxParallel = 6;
  };

  using RequestId = std::uint64_t;
  using OnAnswer = std::function<void(EngineAnswerOutcome outcome)>;

  explicit EngineRequestAnswers(Settings settings);
  // Returns at once, whatever is under way: the workers are detached and
  // hold a state shared with this object, never the object itself. An
  // exchange under way finishes on its worker (within its time-outs) and
  // its answer is dropped; the callbacks are released before this
  // returns.
  ~EngineRequestAnswers();
  EngineRequestAnswers(const EngineRequestAnswers&) = delete;
  EngineRequestAnswers& operator=(const EngineRequestAnswers&) = delete;

  // Queues the request and returns at once; `onAnswer` runs later on the
  // main thread, once, unless the request was cancelled or this object
  // destroyed first. An https request meets the pin checks of the
  // engine's connections; which requests come here (the hosts under pins)
  // is the web host's decision. Main thread; needs its main loop running.
  RequestId Answer(EngineRequest request, OnAnswer onAnswer);
  // The request's answer is dropped; a request still waiting never goes
  // out. Unknown or finished ids are ignored. Main thread.
  void Cancel(RequestId id);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The engine's request headers that go out with the program's request: none
// that the transport sets itself (Host, Content-Length, User-Agent), that
// belong to one connection (Connection and the headers it names,
// Keep-Alive, Transfer-Encoding, TE, Upgrade, Expect, the proxy's), nor
// Accept-Encoding, since the body reaches the engine as the server sent it
// and unasked-for encodings stay off; nor a name that is not a header
// name, nor a value holding a line break.
HeaderPairs OutgoingEngineHeaders(const HeaderPairs& engineHeaders);

// The answer's headers that still hold for the body handed to the engine:
// without the connection's own (Connection and the headers it names,
// Keep-Alive, Transfer-Encoding, Trailer, Upgrade, the proxy's) and
// Content-Length, which the engine takes from the body itself.
// Content-Encoding stays: the transport decodes nothing.
HeaderPairs IncomingEngineHeaders(const HeaderPairs& answerHeaders);

}  // namespace tavrin::platform
