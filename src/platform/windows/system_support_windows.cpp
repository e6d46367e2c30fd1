/*
 * Works out the Windows generation from the version numbers that a system query, looked up at run
 * time, reports, and treats generation 10 and later as supported; when the query cannot be found,
 * the zeroed numbers give -1.
 */
#include <windows.h>

#include "common/scrambled.h"
#include "platform/system_support.h"
#include "platform/windows/windows_generation.h"

namespace tavrin::platform {

namespace {

// The query that is not subject to compatibility manifests.
constexpr auto kVersionModule = Scramble("ntdll.dll");
constexpr auto kVersionQuery = Scramble("RtlGetVersion");

using VersionQuery = LONG(WINAPI*)(OSVERSIONINFOEXW* info);

}  // namespace

int WindowsGenerationOf(unsigned major, unsigned minor, unsigned build) {
  // Windows 11 still reports major version 10, so the build number decides: 10.0.19045 gives 10
  // and 10.0.22631 gives 11.
  if (major >= 10) return build >= 22000 ? 11 : 10;
  if (major == 6) return minor >= 2 ? 8 : 7;
  return -1;
}

int GetWindowsGeneration() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  const std::wstring module_name = [] {
    const std::string name = kVersionModule.Reveal();
    return std::wstring(name.begin(), name.end());
  }();
  if (HMODULE module = GetModuleHandleW(module_name.c_str())) {
    const auto query = reinterpret_cast<VersionQuery>(
        reinterpret_cast<void*>(GetProcAddress(module, kVersionQuery.Reveal().c_str())));
    if (query) query(&info);
  }
  return WindowsGenerationOf(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
}

bool SystemSupported() {
  return GetWindowsGeneration() >= 10;
}

}  // namespace tavrin::platform
