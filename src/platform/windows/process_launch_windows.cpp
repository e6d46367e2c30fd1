#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/process_launch.h"
#include "platform/windows/command_line_windows.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

bool LaunchDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return false;
  // A bare name is looked up in PATH only, never in the current folder.
  const std::string program = argv.front().find_first_of("/\\:") == std::string::npos
                                  ? FindProgram(argv.front())
                                  : argv.front();
  if (program.empty()) return false;
  std::vector<std::wstring> args;
  args.reserve(argv.size());
  args.push_back(WideFromUtf8(program));
  for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(WideFromUtf8(argv[i]));
  std::wstring command_line = JoinCommandLine(args);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No console of ours and no handle of ours; a process group of its own, so
  // a Ctrl+C meant for us never reaches it.
  if (!CreateProcessW(args.front().c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                      &started)) {
    return false;
  }
  // Never waited for.
  const UniqueKernelHandle process(started.hProcess);
  const UniqueKernelHandle thread(started.hThread);
  return true;
}

bool OpenWithDefaultHandler(const std::string& target) {
  const std::wstring wide = WideFromUtf8(target);
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Values up to 32 are errors.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  const DWORD path_length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (path_length == 0) return {};
  std::wstring path(path_length, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), path_length));
  const std::wstring wide = WideFromUtf8(name);
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = SearchPathW(path.c_str(), wide.c_str(), L".exe",
                                     static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (length == 0) return {};
    if (length < found.size()) {
      found.resize(length);
      break;
    }
    found.resize(length);
  }
  // A folder of that name is no program.
  const DWORD attributes = GetFileAttributesW(found.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  return Utf8FromWide(found);
}

}  // namespace tavrin::platform
