// What a local Mivora server logged: one JSON object per request, a line
// each (mivora-server --log).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavrin::testing {

// Every request logged so far; lines that are not JSON (one being written)
// are left out.
std::vector<nlohmann::json> ReadRequestLog(const std::string& path);

}  // namespace tavrin::testing
