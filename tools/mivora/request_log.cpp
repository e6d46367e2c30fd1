#include "request_log.h"

#include <cerrno>
#include <cstring>

namespace tavrin::mivora_server {

RequestLog::~RequestLog() {
  if (file_ != nullptr) std::fclose(file_);
}

Result<void> RequestLog::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "a");
  if (file_ == nullptr) {
    return MakeError(ErrorCode::kIo, "cannot open log " + path + ": " + std::strerror(errno));
  }
  return Ok();
}

void RequestLog::Append(const nlohmann::json& line) {
  // Request bytes are not always UTF-8; replace what is not rather than fail.
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard guard(lock_);
  if (file_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

}  // namespace tavrin::mivora_server
