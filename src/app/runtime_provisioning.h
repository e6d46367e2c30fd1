// Making sure the web engine is there before any web view is created.
#pragma once

namespace tavrin {

// True when a web engine is usable.
bool EnsureWebViewRuntime();

}  // namespace tavrin
