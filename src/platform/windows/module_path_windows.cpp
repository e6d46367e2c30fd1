#include <windows.h>

#include <string>

#include "platform/module_path.h"
#include "platform/windows/text_conversion.h"

namespace tavrin::platform {

std::string GetModulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A full buffer may hold a cut path: try again with more room.
    if (length < buffer.size()) {
      buffer.resize(length);
      return Utf8FromWide(buffer);
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// A Windows install keeps the program and its parts in one folder.
std::string InstallRoot() {
  const std::string module = GetModulePath();
  return module.empty() ? std::string() : ModuleFolder(module);
}

}  // namespace tavrin::platform
