/*
 * Builds a host's start status texts: a success text naming the runtime and data folder, and a
 * failure text naming the first and last failed attempts. AttemptRecord keeps the first failure
 * once and overwrites the last on every Failed call.
 */
#include "platform/web_view_start_status.h"

#include <cstdio>

namespace tavrin::platform::WebView {

namespace {

std::string Hex(std::int32_t code) {
  char text[16];
  // Casting to unsigned prints a negative code as its eight-digit two's-complement form.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

std::int32_t FailureFromErrno(int error) {
  if (error <= 0) return kFailed;
  // Only the low 16 bits are kept, e.g. error 2 becomes 0x80070002.
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

std::string StartedStatus(const std::string& runtime, const std::string& folder) {
  return "WebView2 initialized with " + runtime + "; userData=" + folder;
}

void AttemptRecord::Failed(std::int32_t code, const std::string& stage, const std::string& folder) {
  // A code of 0 or above would read as success, so it becomes kFailed.
  if (code >= 0) code = kFailed;
  last_code_ = code;
  last_stage_ = stage;
  last_folder_ = folder;
  if (!recorded_) {
    recorded_ = true;
    first_code_ = code;
    first_stage_ = stage;
  }
}

StartFailure AttemptRecord::ToFailure(const std::string& runtime) const {
  const std::int32_t code = recorded_ ? first_code_ : last_code_;
  return StartFailure{code, "WebView2 initialization failed. First=" + Hex(code) + " at " +
                                (first_stage_.empty() ? "unknown stage" : first_stage_) +
                                "; last=" + Hex(last_code_) + " at " +
                                (last_stage_.empty() ? "unknown stage" : last_stage_) +
                                "; runtime=" + runtime + "; lastUserData=" + last_folder_};
}

}  // namespace tavrin::platform::WebView
