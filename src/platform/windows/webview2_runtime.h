// Whether a WebView2 runtime can serve this program: the fixed-version
// runtime shipped beside the executable first, then an installed one, each
// asked through the loader's version query.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tavrin::platform {

// The loader's version query: the runtime's version for the given browser
// folder (empty: an installed runtime), or nothing when the call fails or
// answers no version.
using RuntimeVersionQuery = std::optional<std::wstring> (*)(const std::wstring& browserFolder);

struct RuntimeLookup {
  std::wstring version;  // empty: no usable runtime
  bool fixed = false;    // the runtime beside the executable
  std::wstring fixedFolder;
};

// The fixed-version runtime in <executableFolder>\WebView2Runtime counts only
// when its msedgewebview2.exe is a file and its version is not empty; it
// wins over an installed runtime, which is not asked then.
RuntimeLookup FindRuntime(const std::wstring& executableFolder, RuntimeVersionQuery query);

// The query of the WebView2 loader beside the executable; nothing when the
// loader cannot be loaded or lacks the query.
std::optional<std::wstring> QueryRuntimeVersion(const std::wstring& browserFolder);

// Whether the loader beside the executable can be loaded, and why not.
std::optional<std::string> LoaderProblem();

// The loader beside the executable, loaded once by its full path; null when
// it cannot be loaded. The web host makes its environments through it.
HMODULE LoaderModule();

// The runtime beside the executable, for the web host: empty when the
// installed runtime serves (or none does).
std::wstring FixedRuntimeFolder();

}  // namespace tavrin::platform
