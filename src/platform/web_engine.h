// Facts about the installed web engine that decide whether a web view can
// run, read without creating one.
#pragma once

#include <compare>
#include <string>
#include <vector>

namespace tavrin::platform {

struct EngineVersion {
  int major = 0;
  int minor = 0;
  int micro = 0;

  auto operator<=>(const EngineVersion&) const = default;
  std::string Text() const;
};

// The engine library this process has loaded.
EngineVersion RunningEngineVersion();
// The engine the program was built against: older ones lack what it uses.
EngineVersion BuiltEngineVersion();

// The folder of the engine's helper programs, found beside the engine library
// this process has loaded; empty when there is none.
std::string EngineHelperFolder();

// The helper programs the engine starts for every web view.
std::vector<std::string> EngineHelperPrograms();

// The distribution package that installs the engine (with its helpers).
std::string EnginePackageName();

}  // namespace tavrin::platform
