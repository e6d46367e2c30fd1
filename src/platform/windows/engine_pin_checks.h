// The pin checks the web host applies to the connections it makes for its
// pages, answered by the program's EngineTlsChecks while one is started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::platform {

// Whether a chain the system verified for host:port meets the pins in force;
// false while no EngineTlsChecks is started (no page connection goes out
// unchecked). A refusal is reported as the checks' callbacks say.
bool EngineChainMeetsPins(const std::string& host, std::uint16_t port,
                          const std::vector<std::string>& chainPins);

}  // namespace tavrin::platform
