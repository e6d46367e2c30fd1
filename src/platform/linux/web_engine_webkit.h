// The installed WebKitGTK: its version and its helper programs, read without
// a web view.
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

}  // namespace tavrin::platform
