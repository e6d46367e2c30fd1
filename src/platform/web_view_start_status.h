// The status texts of a web host's start: what Initialize gives on success,
// and the failure text that names the first and the last failed attempt.
#pragma once

#include <cstdint>
#include <string>

#include "platform/web_view.h"

namespace tavrin::platform::WebView {

// The status text of a host that came up in folder.
std::string StartedStatus(const std::string& runtime, const std::string& folder);

// The failed attempts of one start: the status text names the first and the
// last.
class AttemptRecord {
 public:
  // A code of 0 or above is taken as kFailed (a failure with no code).
  void Failed(std::int32_t code, const std::string& stage, const std::string& folder);
  // The folder named when no attempt failed yet.
  void SetFolder(const std::string& folder) { last_folder_ = folder; }
  // The failure, with the first failure's code.
  StartFailure ToFailure(const std::string& runtime) const;

 private:
  bool recorded_ = false;
  std::int32_t first_code_ = kFailed;
  std::string first_stage_;
  std::int32_t last_code_ = kFailed;
  std::string last_stage_;
  std::string last_folder_;
};

}  // namespace tavrin::platform::WebView
