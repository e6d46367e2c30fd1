#include "common/app_context.h"

namespace tavrin {

AppContext& AppContext::Instance() {
  // Created on first use and never destroyed: worker threads may still read
  // it while the process ends.
  static auto* context = new AppContext();
  return *context;
}

std::string AppContext::ApiBaseUrl() const {
  std::lock_guard guard(lock_);
  return api_base_url_;
}

void AppContext::SetApiBaseUrl(std::string url) {
  std::lock_guard guard(lock_);
  api_base_url_ = std::move(url);
}

}  // namespace tavrin
