#include "player/web_extension/page_policy.h"

namespace tavrin::platform::web_extension {

void MainFrameTracker::MainFrameStarted(std::string uri) {
  // The address is announced again once a redirect or the load is done; the
  // document it names has already been requested then.
  if (uri == document_) return;
  expected_ = std::move(uri);
  expecting_ = true;
}

bool MainFrameTracker::IsMainDocument(std::string_view uri,
                                      std::optional<std::string_view> redirectedFrom) {
  if (redirectedFrom) {
    if (document_.empty() || *redirectedFrom != document_) return false;
  } else if (!expecting_ || uri != expected_) {
    return false;
  }
  expecting_ = false;
  document_ = std::string(uri);
  return true;
}

}  // namespace tavrin::platform::web_extension
