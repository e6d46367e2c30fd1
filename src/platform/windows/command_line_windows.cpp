#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <algorithm>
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

// Blanks split arguments (for the runtime's tail, any control character).
bool NeedsQuotes(std::wstring_view argument) {
  return argument.empty() || std::any_of(argument.begin(), argument.end(),
                                         [](wchar_t c) { return IsBlank(c) || c == L'"'; });
}

// Backslashes are literal except in front of a quote: there each one is
// doubled, and the quote itself escaped with one more.
void AppendQuoted(std::wstring& line, std::wstring_view argument) {
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows: the backslashes before it are doubled too.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring JoinCommandLine(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i == 0) {
      // The program's name is read up to the next quote, backslashes and all.
      line += L'"' + args[0] + L'"';
      continue;
    }
    line += L' ';
    if (NeedsQuotes(args[i])) {
      AppendQuoted(line, args[i]);
    } else {
      line += args[i];
    }
  }
  return line;
}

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
