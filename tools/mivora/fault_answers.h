// Broken answers on chosen endpoints, so that tests can see what the player
// does when the platform fails: an answer that stalls past the client's idle
// time-out, server errors, HTML where JSON belongs, a body cut short and a
// body past the client's size cap.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Response;
}

namespace tavrin::mivora_server {

enum class FaultKind {
  kSlow,             // 200 and the first bytes at once, the rest never (the wait ends it)
  kError500Message,  // 500 with a JSON "message"
  kError500,         // 500 with an HTML page, no message
  kHtml,             // 200 with an HTML page
  kTruncated,        // 200 announcing more bytes than are sent, then the connection closes
  kOversize,         // 200, chunked, streamed past 64 MiB
};

struct FaultSettings {
  FaultKind kind = FaultKind::kSlow;
  bool pins = false;                      // the pin list
  bool version = false;                   // both version endpoints
  bool content = false;                   // the content request
  std::chrono::milliseconds wait{45000};  // how long a slow answer stalls
};

// Reads the option value "KIND" of --fault; nothing for an unknown kind.
std::optional<FaultKind> ParseFaultKind(std::string_view text);
// Reads the option value of --fault-on: a comma-separated list of pins,
// version, content. False for an unknown name.
bool ParseFaultTargets(std::string_view text, FaultSettings& settings);

extern const char kFaultUsage[];

// True when the fault applies to this method and path.
bool FaultApplies(const FaultSettings& settings, std::string_view method, std::string_view path);

// Fills the response with the broken answer; returns the status to log.
int ServeFault(const FaultSettings& settings, httplib::Response& response);

// Ends every stalled answer at once (the server is stopping).
void EndFaultWaits();

}  // namespace tavrin::mivora_server
