// Started by the process launch tests: reports how it was started, then
// waits to be let go.
//   launch_probe RESULT-FILE RELEASE-EVENT [ARGUMENTS...]
// Writes "console:<yes|no>\n" and then each argument after the first two as
// the command line gives them back, each followed by a NUL, to RESULT-FILE
// (whole, by a rename), then waits at most 30 s for the named event.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/command_line.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

int main() {
  namespace platform = tavrin::platform;
  const platform::CommandLine line = platform::ReadCommandLine();
  if (line.args.size() < 3) return 1;
  const std::wstring result = platform::WideFromUtf8(line.args[1]);
  const std::wstring partial = result + L".partial";
  {
    std::ofstream out(std::filesystem::path(partial), std::ios::binary);
    out << "console:" << (GetConsoleWindow() != nullptr ? "yes" : "no") << '\n';
    for (std::size_t i = 3; i < line.args.size(); ++i) out << line.args[i] << '\0';
  }
  if (!MoveFileExW(partial.c_str(), result.c_str(), MOVEFILE_REPLACE_EXISTING)) return 1;
  const platform::UniqueKernelHandle release(
      OpenEventW(SYNCHRONIZE, FALSE, platform::WideFromUtf8(line.args[2]).c_str()));
  if (release) WaitForSingleObject(release.get(), 30000);
  return 0;
}
