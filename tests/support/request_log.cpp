/*
 * Reads a log that holds one JSON value per line, parsing each line without exceptions so that bad
 * lines are dropped instead of thrown.
 */
#include "request_log.h"

#include <fstream>

namespace tavrin::testing {

std::vector<nlohmann::json> ReadRequestLog(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (!entry.is_discarded()) lines.push_back(std::move(entry));
  }
  return lines;
}

}  // namespace tavrin::testing
