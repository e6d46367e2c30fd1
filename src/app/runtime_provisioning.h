// Making sure the web engine can run before any web view is created, and
// offering to install it when it cannot.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavrin {

// True when the web engine is usable, possibly after the user had it
// installed; false when the user declined or the engine is still missing.
bool EnsureWebViewRuntime();

// The same with the missing parts read by `missingParts` (once before and
// once after an installation).
bool EnsureWebViewRuntime(const std::function<std::vector<std::string>()>& missingParts);

}  // namespace tavrin
