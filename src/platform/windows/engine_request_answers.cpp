#include "platform/windows/engine_request_answers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "common/text.h"
#include "platform/main_thread_queue.h"
#include "platform/windows/engine_pin_checks.h"

namespace tavrin::platform {

namespace {

using Kind = EngineAnswerFailure::Kind;
using Outcome = TransportResult::Outcome;

// A worker with nothing to do ends after this long, and its kept-alive
// connections with it.
constexpr std::chrono::seconds kIdleEnd{30};

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsHeaderName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

bool IsAnyOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [name](std::string_view other) { return EqualsIgnoreAsciiCase(name, other); });
}

// The names a Connection header lists: they belong to that connection only.
std::vector<std::string> NamesInConnection(const HeaderPairs& headers) {
  std::vector<std::string> names;
  for (const auto& [name, value] : headers) {
    if (!EqualsIgnoreAsciiCase(name, "Connection")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      const std::size_t start = item.find_first_not_of(" \t");
      if (start != std::string_view::npos) {
        item = item.substr(start, item.find_last_not_of(" \t") - start + 1);
        names.emplace_back(item);
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return names;
}

bool NamedIn(std::string_view name, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [name](const std::string& other) {
    return EqualsIgnoreAsciiCase(name, other);
  });
}

// The connection's own headers, in either direction.
bool IsHopByHop(std::string_view name) {
  return IsAnyOf(name, {"Connection", "Keep-Alive", "Proxy-Connection", "Transfer-Encoding", "TE",
                        "Trailer", "Upgrade", "Proxy-Authenticate", "Proxy-Authorization"});
}

EngineAnswerOutcome Failure(Kind kind, const TransportResult& result) {
  std::string message = result.transport_text;
  if (result.transport_code != 0) message += " (" + std::to_string(result.transport_code) + ")";
  return EngineAnswerFailure{kind, std::move(message)};
}

EngineAnswerOutcome OutcomeOf(TransportResult result) {
  switch (result.outcome) {
    case Outcome::kOk:
      return EngineAnswer{result.status, std::move(result.reason),
                          IncomingEngineHeaders(result.headers), std::move(result.body)};
    case Outcome::kChainRejected:
      return Failure(Kind::kChainRefused, result);
    case Outcome::kReceiveFailed:
      return Failure(Kind::kReceiveFailed, result);
    case Outcome::kBodyTooLarge:
      return Failure(Kind::kTooLarge, result);
    case Outcome::kSetupFailed:
    case Outcome::kSendFailed:
      break;
  }
  return Failure(Kind::kSendFailed, result);
}

}  // namespace

// Shared by the answers object and its workers, which may outlive it: a
// worker holds it for as long as its exchange runs, and a queued answer
// until the main thread takes it up. The callbacks live here only while
// their request is waiting; once the owner is gone, `closed` keeps every
// late answer from reaching them.
struct EngineRequestAnswers::State {
  struct Job {
    RequestId id;
    EngineRequest request;
  };

  explicit State(Settings given) : settings(std::move(given)) {}

  const Settings settings;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Job> queue;
  std::unordered_map<RequestId, OnAnswer> waiting;
  RequestId lastId = 0;
  int workers = 0;
  int idle = 0;
  bool closed = false;
};

namespace {

using State = EngineRequestAnswers::State;

// Main thread: hands the outcome to its callback, unless the request was
// cancelled or its answers object is gone.
void Deliver(State& state, EngineRequestAnswers::RequestId id, EngineAnswerOutcome outcome) {
  EngineRequestAnswers::OnAnswer onAnswer;
  {
    const std::lock_guard guard(state.lock);
    if (state.closed) return;
    const auto found = state.waiting.find(id);
    if (found == state.waiting.end()) return;
    onAnswer = std::move(found->second);
    state.waiting.erase(found);
  }
  // Outside the lock: the callback may ask, cancel or destroy the owner.
  if (onAnswer) onAnswer(std::move(outcome));
}

void PostOutcome(const std::shared_ptr<State>& state, EngineRequestAnswers::RequestId id,
                 EngineAnswerOutcome outcome) {
  // Without a main loop nothing can take it up; the request then stays
  // unanswered, as everything else of that thread does.
  PostToMainThread([state, id, outcome = std::move(outcome)]() mutable {
    Deliver(*state, id, std::move(outcome));
  });
}

EngineAnswerOutcome Perform(HttpsSession& session, const EngineRequest& engine) {
  TransportRequest request(engine.url);
  request.method = engine.method;
  request.headers = OutgoingEngineHeaders(engine.headers);
  request.body = engine.body;
  request.chain_check = [host = engine.url.host(),
                         port = engine.url.port()](const std::vector<std::string>& pins) {
    return EngineChainMeetsPins(host, port, pins);
  };
  return OutcomeOf(session.Perform(request));
}

// One worker: takes requests in turn until none comes for a while or the
// owner is gone. Its session is its own, so its kept-alive connections
// serve its next requests.
void Work(const std::shared_ptr<State>& state) {
  const EngineRequestAnswers::Settings& settings = state->settings;
  HttpsSession session(settings.userAgent, settings.timeouts, settings.maxBodyBytes);
  std::unique_lock guard(state->lock);
  for (;;) {
    ++state->idle;
    const bool woken = state->changed.wait_for(
        guard, kIdleEnd, [&state] { return state->closed || !state->queue.empty(); });
    --state->idle;
    if (!woken || state->closed) break;
    State::Job job = std::move(state->queue.front());
    state->queue.pop_front();
    guard.unlock();
    EngineAnswerOutcome outcome = Perform(session, job.request);
    PostOutcome(state, job.id, std::move(outcome));
    guard.lock();
  }
  --state->workers;
}

}  // namespace

EngineRequestAnswers::EngineRequestAnswers(Settings settings)
    : state_(std::make_shared<State>(std::move(settings))) {}

EngineRequestAnswers::~EngineRequestAnswers() {
  std::unordered_map<RequestId, OnAnswer> dropped;
  {
    const std::lock_guard guard(state_->lock);
    state_->closed = true;
    state_->queue.clear();
    dropped.swap(state_->waiting);
  }
  state_->changed.notify_all();
  // `dropped` goes last, outside the lock: what the callbacks hold may
  // reach back here as it is destroyed.
}

EngineRequestAnswers::RequestId EngineRequestAnswers::Answer(EngineRequest request,
                                                             OnAnswer onAnswer) {
  State& state = *state_;
  std::unique_lock guard(state.lock);
  const RequestId id = ++state.lastId;
  state.waiting.emplace(id, std::move(onAnswer));
  state.queue.push_back(State::Job{id, std::move(request)});
  const bool needsWorker = state.queue.size() > static_cast<std::size_t>(state.idle) &&
                           state.workers < std::max(1, state.settings.maxParallel);
  if (needsWorker) {
    ++state.workers;
    try {
      std::thread(Work, state_).detach();
    } catch (const std::system_error&) {
      --state.workers;
    }
  }
  if (state.workers > 0) {
    guard.unlock();
    state.changed.notify_one();
    return id;
  }
  // No worker and none to be had: the request fails rather than wait for
  // ever.
  std::deque<State::Job> stranded = std::exchange(state.queue, {});
  guard.unlock();
  for (const State::Job& job : stranded) {
    PostOutcome(state_, job.id,
                EngineAnswerFailure{Kind::kSendFailed, "no thread to perform the request on"});
  }
  return id;
}

void EngineRequestAnswers::Cancel(RequestId id) {
  OnAnswer dropped;
  const std::lock_guard guard(state_->lock);
  const auto found = state_->waiting.find(id);
  if (found == state_->waiting.end()) return;
  dropped = std::move(found->second);
  state_->waiting.erase(found);
  std::erase_if(state_->queue, [id](const State::Job& job) { return job.id == id; });
}

HeaderPairs OutgoingEngineHeaders(const HeaderPairs& engineHeaders) {
  const std::vector<std::string> connectionNames = NamesInConnection(engineHeaders);
  HeaderPairs out;
  for (const auto& [name, value] : engineHeaders) {
    if (!IsHeaderName(name) ||
        value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos ||
        IsHopByHop(name) || NamedIn(name, connectionNames) ||
        IsAnyOf(name, {"Host", "Content-Length", "User-Agent", "Expect", "Accept-Encoding"})) {
      continue;
    }
    out.emplace_back(name, value);
  }
  return out;
}

HeaderPairs IncomingEngineHeaders(const HeaderPairs& answerHeaders) {
  const std::vector<std::string> connectionNames = NamesInConnection(answerHeaders);
  HeaderPairs out;
  for (const auto& [name, value] : answerHeaders) {
    if (IsHopByHop(name) || NamedIn(name, connectionNames) ||
        EqualsIgnoreAsciiCase(name, "Content-Length")) {
      continue;
    }
    out.emplace_back(name, value);
  }
  return out;
}

}  // namespace tavrin::platform
