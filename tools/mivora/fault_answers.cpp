/*
 * Builds the deliberately broken HTTP answers of the serve mode. The option parsers fill a
 * FaultSettings, FaultApplies decides for each request whether the fault replaces the normal
 * route, and ServeFault fills the httplib response with the chosen breakage. A slow answer parks
 * its streaming thread in Stall on one process-wide wait state. EndFaultWaits flips that state
 * once, so every parked or later stall returns at once and the server can stop.
 */
#include "fault_answers.h"

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "common/mivora_constants.h"
#include "mivora_routes.h"

namespace tavrin::mivora_server {

namespace c = tavrin::constants;

namespace {

// Just past the player's 64 MiB cap.
constexpr std::size_t kOversizeBytes = (64u << 20) + (1u << 20);
// Blank padding sent on each call of the oversize answer; with (64 + 1) MiB as the limit, the
// stream ends after the update offer plus 260 chunks of 256 KiB.
constexpr std::size_t kOversizeChunk = 256u << 10;
// Content-Length claimed by the truncated answer, far more than the update offer it actually
// sends.
constexpr std::size_t kTruncatedAnnounced = 4096;
// What the broken answers that carry a body send first: a complete document
// that a client taking the broken answer for a whole one would act on (an
// update offer, for the version check).
constexpr char kUpdateOffer[] = R"({"version":"9.0","is_required":1,"link":""})";
// Served by both HTML faults, so a client expecting JSON gets markup with a 500 or with a 200.
constexpr char kHtmlPage[] =
    "<!DOCTYPE html><html><head><title>Service unavailable</title></head>"
    "<body><h1>Service unavailable</h1><p>The server is down for maintenance.</p></body></html>";

struct WaitState {
  std::mutex lock;
  std::condition_variable changed;
  bool ending = false;
};

// Built on first use and shared by every stalled answer and by EndFaultWaits; ending is never
// reset, so after a stop every later stall returns at once.
WaitState& Waits() {
  static WaitState state;
  return state;
}

// Waits until the time is up or the server stops.
void Stall(std::chrono::milliseconds wait) {
  WaitState& state = Waits();
  std::unique_lock guard(state.lock);
  // The predicate is checked before waiting, so a stop that came earlier ends the wait at once,
  // and spurious wake-ups do not end it early.
  state.changed.wait_for(guard, wait, [&] { return state.ending; });
}

}  // namespace

const char kFaultUsage[] =
    "  --fault KIND         break the answers of --fault-on: slow (stalls after its\n"
    "                       first bytes), error-500-message, error-500 (HTML body),\n"
    "                       html (200), truncated, oversize (streams past 64 MiB)\n"
    "  --fault-on LIST      pins,version,content (comma-separated)\n"
    "  --fault-wait-ms N    how long a slow answer stalls (default 45000)\n";

std::optional<FaultKind> ParseFaultKind(std::string_view text) {
  if (text == "slow") return FaultKind::kSlow;
  if (text == "error-500-message") return FaultKind::kError500Message;
  if (text == "error-500") return FaultKind::kError500;
  if (text == "html") return FaultKind::kHtml;
  if (text == "truncated") return FaultKind::kTruncated;
  if (text == "oversize") return FaultKind::kOversize;
  return std::nullopt;
}

// Names must match exactly, with no trimming: "pins,version" sets both flags, and an empty text or
// a trailing comma is accepted. "pins, version" fails, and so does an empty name between commas.
// Flags set before a failing name stay set.
bool ParseFaultTargets(std::string_view text, FaultSettings& settings) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    if (name == "pins") {
      settings.pins = true;
    } else if (name == "version") {
      settings.version = true;
    } else if (name == "content") {
      settings.content = true;
    } else {
      return false;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return true;
}

bool FaultApplies(const FaultSettings& settings, std::string_view method, std::string_view path) {
  // The pre-flight HEAD "/" always passes, so the request itself meets the fault.
  if (method == "HEAD") return false;
  // Computed once per process from the constants; the version fault covers both the configured
  // path and the default URL's path.
  static const std::string pinsPath = UrlPath(c::kPinListUrl.Reveal());
  static const std::string versionPath = c::kVersionPath.Reveal();
  static const std::string defaultVersionPath = UrlPath(c::kDefaultVersionUrl.Reveal());
  static const std::string contentPath = c::kContentPath.Reveal();
  return (settings.pins && path == pinsPath) ||
         (settings.version && (path == versionPath || path == defaultVersionPath)) ||
         (settings.content && path == contentPath);
}

int ServeFault(const FaultSettings& settings, httplib::Response& response) {
  switch (settings.kind) {
    case FaultKind::kSlow: {
      response.status = 200;
      const std::chrono::milliseconds wait = settings.wait;
      // Announces the offer plus 64 more bytes. The first call (offset 0) sends the whole offer,
      // and the next call stalls for settings.wait or until the server stops. wait is captured by
      // value because the provider runs after ServeFault returns.
      response.set_content_provider(
          std::string_view(kUpdateOffer).size() + 64, "application/json",
          [wait](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset == 0) return sink.write(kUpdateOffer, std::string_view(kUpdateOffer).size());
            Stall(wait);
            return false;  // never finished: the connection closes
          });
      return 200;
    }
    case FaultKind::kError500Message:
      response.status = 500;
      response.set_content(
          nlohmann::json{{"message",
                          "The platform is under maintenance. Please try again later. "
                          "المنصة قيد الصيانة. يرجى المحاولة لاحقاً."}}
              .dump(),
          "application/json");
      return 500;
    case FaultKind::kError500:
      response.status = 500;
      response.set_content(kHtmlPage, "text/html; charset=utf-8");
      return 500;
    case FaultKind::kHtml:
      response.status = 200;
      response.set_content(kHtmlPage, "text/html; charset=utf-8");
      return 200;
    case FaultKind::kTruncated:
      response.status = 200;
      // The one call sends only the offer against the 4096 bytes announced, then gives up.
      response.set_content_provider(kTruncatedAnnounced, "application/json",
                                    [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      sink.write(kUpdateOffer,
                                                 std::string_view(kUpdateOffer).size());
                                      return false;  // the rest never comes: the connection closes
                                    });
      return 200;
    case FaultKind::kOversize: {
      response.status = 200;
      // Shared, so the buffer outlives ServeFault and is built once per answer rather than once
      // per chunk.
      auto blanks = std::make_shared<std::string>(kOversizeChunk, ' ');
      response.set_chunked_content_provider(
          "application/json", [blanks](std::size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write(kUpdateOffer, std::string_view(kUpdateOffer).size());
            if (offset >= kOversizeBytes) {
              sink.done();
              return true;
            }
            // False once the client has hung up.
            return sink.write(blanks->data(), blanks->size());
          });
      return 200;
    }
  }
  // Reached only for a kind value outside the enumerators.
  return 500;
}

void EndFaultWaits() {
  WaitState& state = Waits();
  {
    std::lock_guard guard(state.lock);
    state.ending = true;
  }
  state.changed.notify_all();
}

}  // namespace tavrin::mivora_server
