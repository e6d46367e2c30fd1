#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <string>

#include "platform/command_line.h"
#include "platform/windows/command_line_windows.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

// Any control character counts as a blank here, as it does for the runtime.
bool IsBlank(wchar_t c) {
  return c != L'\0' && c <= L' ';
}

std::wstring_view TailOf(std::wstring_view line) {
  std::size_t i = 0;
  bool quoted = false;
  for (; i < line.size() && line[i] != L'\0' && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == L'"') quoted = !quoted;
  }
  while (i < line.size() && IsBlank(line[i])) ++i;
  const std::wstring_view tail = line.substr(i);
  return tail.substr(0, tail.find(L'\0'));
}

}  // namespace

CommandLine SplitCommandLine(std::wstring_view line) {
  CommandLine command_line;
  command_line.tail = Utf8FromWide(TailOf(line));
  const std::wstring text(line.substr(0, line.find(L'\0')));
  int count = 0;
  wchar_t** raw = CommandLineToArgvW(text.c_str(), &count);
  const UniqueLocalMemory owner(raw);
  if (raw == nullptr) return command_line;
  for (int i = 0; i < count; ++i) command_line.args.push_back(Utf8FromWide(raw[i]));
  return command_line;
}

CommandLine ReadCommandLine() {
  return SplitCommandLine(GetCommandLineW());
}

}  // namespace tavrin::platform
