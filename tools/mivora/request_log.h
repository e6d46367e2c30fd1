// Every request the platform receives, one JSON object per line, so tests can
// see exactly what a client sent.
#pragma once

#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"

namespace tavrin::mivora_server {

class RequestLog {
 public:
  RequestLog() = default;
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;
  ~RequestLog();

  // Opens the file for appending.
  Result<void> Open(const std::string& path);

  // Writes the object as one line and flushes it, so a reader that has seen
  // the response also sees its line. Safe from any thread; a no-op when no
  // file is open.
  void Append(const nlohmann::json& line);

 private:
  std::mutex lock_;
  std::FILE* file_ = nullptr;
};

}  // namespace tavrin::mivora_server
