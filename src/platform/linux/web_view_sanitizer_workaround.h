// Sanitizer builds only: the web-process extension is instrumented like the
// rest of the build, and the engine's web processes that load it are not, so
// the sanitizer runtimes must come first in their library list. Remove when
// the extension is built without sanitizers.
#pragma once

namespace tavrin::platform::WebView::sanitizer_workaround {

// Puts the sanitizer runtimes of this process first in the library list of
// the processes it starts from now on; does nothing in other builds.
void PreloadRuntimesForWebProcesses();

}  // namespace tavrin::platform::WebView::sanitizer_workaround
