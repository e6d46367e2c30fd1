// Stands in for the WebView2 runtime's installer, which the local platform
// serves in its publisher's place: it installs nothing, and notes that it ran
// (its own path) in the file TAVRIN_STANDIN_INSTALLER_LOG names.
#include <windows.h>

#include <cwchar>

int wmain() {
  wchar_t log[MAX_PATH] = {};
  wchar_t self[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRIN_STANDIN_INSTALLER_LOG", log, MAX_PATH)) return 0;
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char line[MAX_PATH * 3] = {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, self, -1, line, sizeof line - 1, nullptr, nullptr);
  if (length > 0) {
    line[length - 1] = '\n';
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
  }
  CloseHandle(file);
  return 0;
}
