/*
 * Under address-sanitizer builds, and once per process, puts the files that define the sanitizer
 * entry symbols at the head of LD_PRELOAD, before any value already set, and appends
 * detect_leaks=0 to ASAN_OPTIONS. Being environment variables, both reach only processes started
 * after the call; in other builds the function is empty.
 */
#include "platform/linux/web_view_sanitizer_workaround.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace tavrin::platform::WebView::sanitizer_workaround {

void PreloadRuntimesForWebProcesses() {
#if defined(__SANITIZE_ADDRESS__)
  static std::once_flag once;
  std::call_once(once, [] {
    std::string preload;
    for (const char* symbol : {"__asan_init", "__ubsan_handle_add_overflow"}) {
      Dl_info info{};
      void* address = dlsym(RTLD_DEFAULT, symbol);
      // A symbol not found in this process adds nothing to the list.
      if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
        preload += std::string(preload.empty() ? "" : ":") + info.dli_fname;
      }
    }
    if (const char* existing = std::getenv("LD_PRELOAD")) preload += std::string(":") + existing;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    // The engine's own caches would be reported as leaks at every exit.
    std::string options = "detect_leaks=0";
    if (const char* existing = std::getenv("ASAN_OPTIONS")) options = existing + (":" + options);
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  });
#endif
}

}  // namespace tavrin::platform::WebView::sanitizer_workaround
