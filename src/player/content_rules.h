// The engine's content rules for what a page can send past the request
// policy. The engine opens a page's WebSockets, and follows the redirects of
// its hyperlink-audit pings after the page is gone, without the per-request
// hook that applies the policy:
// - WebSockets may go only where that policy has nothing to add: wss://
//   (never plain ws://) to the hosts of the meeting services, which are never
//   the platform, get no identification headers and are allowed only while
//   no pin rule covers them;
// - pings are never sent.
#pragma once

#include <string>
#include <vector>

#include "net/pin_store.h"

namespace tavrin {

// A JSON rule list in the engine's content-blocker format.
std::string PageContentRules(const std::vector<PinEntry>& pins);

}  // namespace tavrin
