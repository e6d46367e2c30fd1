// Stands in for the WebView2 loader beside the program under test, where no
// WebView2 runtime can be installed: it reports the runtime version named by
// TAVRIN_STANDIN_RUNTIME_VERSION (none when unset) for an installed runtime,
// creates the stand-in engine's environments (none, failing with the code
// TAVRIN_STANDIN_ENVIRONMENT_FAILURE names, when set), and gives a test the
// engine's control.
#include <windows.h>
// After windows.h:
#include <objbase.h>

#include <cstring>
#include <string>

#include "engine.h"
#include "environment.h"
#include "standin_control.h"

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserFolder, LPWSTR* version) {
  if (!version) return E_POINTER;
  *version = nullptr;
  wchar_t answer[64] = {};
  const DWORD length =
      GetEnvironmentVariableW(L"TAVRIN_STANDIN_RUNTIME_VERSION", answer, ARRAYSIZE(answer));
  // Only an installed runtime is stood in for; a fixed one is not found.
  if (browserFolder || length == 0 || length >= ARRAYSIZE(answer)) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  const std::size_t bytes = (length + 1) * sizeof(wchar_t);
  *version = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*version) return E_OUTOFMEMORY;
  std::memcpy(*version, answer, bytes);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return tavrin::standin::CreateEnvironment(browserFolder, userDataFolder, options, handler);
}

extern "C" __declspec(dllexport) tavrin::standin::StandInEngine* TavrinStandInEngine() {
  return &tavrin::standin::TheEngine();
}
