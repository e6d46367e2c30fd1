// What only the web process knows of a request: whether it loads the main
// frame's document, where the window's navigation rule (player) or origin
// learning (init window) applies. The extension's send-request handler tells
// the request policy (player/request_policy.h) so and applies its verdict.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::platform::web_extension {

// Tells the main frame's document requests from all others. The engine
// announces a main-frame load (its address) before the document's request,
// and a redirect of that request names the address it came from.
class MainFrameTracker {
 public:
  // The main frame began loading uri.
  void MainFrameStarted(std::string uri);
  // Whether this request (following a redirect from redirectedFrom, if any)
  // loads the main frame's document.
  bool IsMainDocument(std::string_view uri, std::optional<std::string_view> redirectedFrom);

 private:
  std::string expected_;
  bool expecting_ = false;
  std::string document_;
};

}  // namespace tavrin::platform::web_extension
