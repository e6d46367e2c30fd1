// Plain types the web host shares with its web-process extension and with
// the request policy above both: which window's pages a view shows, request
// headers, and what every web process is told at its start.
#pragma once

#include <string>
#include <vector>

#include "common/pin_entry.h"

namespace tavrin::platform {

// The player shows one content item; the init window the platform's pages.
enum class WindowKind { kPlayer, kInit };

struct RequestHeader {
  std::string name;
  std::string value;

  bool operator==(const RequestHeader&) const = default;
};

}  // namespace tavrin::platform

namespace tavrin::platform::web_extension {

// Everything a web process needs to police its requests on its own. The
// window code hands it to its web host, which gives it to every web process
// at its start (the API base URL as it is then).
struct StartData {
  WindowKind window = WindowKind::kPlayer;
  std::string apiBaseUrl;
  std::string deviceKey;
  std::string deviceName;
  // The player's content, for its main-frame navigation rule.
  std::string contentUrl;
  std::string contentType;
  // The pin table that page hosts are checked against.
  std::vector<PinEntry> pins;
  // Origins ("host:port") that passed their pin check under exactly that
  // table in the program's process: not checked again.
  std::vector<std::string> validated;

  bool operator==(const StartData&) const = default;
};

}  // namespace tavrin::platform::web_extension
