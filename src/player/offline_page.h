// The page the init screen shows instead of a platform page it cannot reach
// (the learner is offline, or no server answers the page's pin check).
#pragma once

#include <string>

namespace tavrin {

// English and Arabic texts and a Reload button that asks the window to load
// the page again. The button's id is "mivora-offline-reload".
const std::string& OfflinePageHtml();

}  // namespace tavrin
