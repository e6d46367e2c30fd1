#include "platform/windows/webview2_runtime.h"

#include <windows.h>
// After windows.h:
#include <combaseapi.h>

#include "platform/module_path.h"
#include "platform/windows/text_conversion.h"

namespace tavrin::platform {

namespace {

constexpr wchar_t kLoaderFile[] = L"WebView2Loader.dll";
constexpr wchar_t kFixedRuntimeFolder[] = L"\\WebView2Runtime";
constexpr wchar_t kFixedRuntimeMarker[] = L"\\msedgewebview2.exe";
constexpr char kVersionQuery[] = "GetAvailableCoreWebView2BrowserVersionString";

using VersionQueryFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder, LPWSTR* version);

struct LoadedLoader {
  HMODULE module = nullptr;
  DWORD error = 0;
};

// Loaded once, by its full path (never through the search path, where a
// planted copy could stand in), and kept for the life of the process: the web
// host creates its environments through the same module.
const LoadedLoader& Loader() {
  static const LoadedLoader loader = [] {
    LoadedLoader loaded;
    const std::wstring path = WideFromUtf8(InstallRoot()) + L"\\" + kLoaderFile;
    loaded.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loaded.module) loaded.error = GetLastError();
    return loaded;
  }();
  return loader;
}

VersionQueryFunction VersionQuery() {
  const LoadedLoader& loader = Loader();
  if (!loader.module) return nullptr;
  return reinterpret_cast<VersionQueryFunction>(
      reinterpret_cast<void*>(GetProcAddress(loader.module, kVersionQuery)));
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

RuntimeLookup FindRuntime(const std::wstring& executableFolder, RuntimeVersionQuery query) {
  RuntimeLookup lookup;
  if (!executableFolder.empty()) {
    const std::wstring fixed = executableFolder + kFixedRuntimeFolder;
    if (IsFile(fixed + kFixedRuntimeMarker)) {
      if (auto version = query(fixed); version && !version->empty()) {
        lookup.version = *version;
        lookup.fixed = true;
        lookup.fixedFolder = fixed;
        return lookup;
      }
    }
  }
  // An installed runtime that answers without a version counts as missing.
  if (auto version = query(std::wstring()); version && !version->empty()) {
    lookup.version = *version;
  }
  return lookup;
}

std::optional<std::wstring> QueryRuntimeVersion(const std::wstring& browserFolder) {
  const VersionQueryFunction query = VersionQuery();
  if (!query) return std::nullopt;
  LPWSTR version = nullptr;
  const HRESULT result = query(browserFolder.empty() ? nullptr : browserFolder.c_str(), &version);
  std::optional<std::wstring> answer;
  if (SUCCEEDED(result) && version) answer = std::wstring(version);
  // Whatever the loader allocated is ours to free, on failure too.
  CoTaskMemFree(version);
  return answer;
}

std::optional<std::string> LoaderProblem() {
  const LoadedLoader& loader = Loader();
  if (!loader.module) {
    return "WebView2Loader.dll cannot be loaded from " + InstallRoot() + ": " +
           SystemErrorText(loader.error);
  }
  if (!VersionQuery()) return std::string("WebView2Loader.dll has no ") + kVersionQuery;
  return std::nullopt;
}

HMODULE LoaderModule() {
  return Loader().module;
}

std::wstring FixedRuntimeFolder() {
  return FindRuntime(WideFromUtf8(InstallRoot()), QueryRuntimeVersion).fixedFolder;
}

}  // namespace tavrin::platform
