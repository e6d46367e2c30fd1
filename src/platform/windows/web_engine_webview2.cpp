/*
 * Reports whether the WebView2 engine can run here: an empty list means nothing is missing,
 * otherwise it holds one reason.
 */
#include <string>
#include <vector>

#include "platform/module_path.h"
#include "platform/web_engine.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/webview2_runtime.h"

namespace tavrin::platform {

std::vector<std::string> MissingEngineParts() {
  if (auto problem = LoaderProblem()) return {*problem};
  const RuntimeLookup runtime = FindRuntime(WideFromUtf8(InstallRoot()), QueryRuntimeVersion);
  // An empty version is read as no runtime at all.
  if (runtime.version.empty()) return {"no WebView2 Runtime is installed"};
  return {};
}

std::string EngineName() {
  return "WebView2 Runtime";
}

}  // namespace tavrin::platform
