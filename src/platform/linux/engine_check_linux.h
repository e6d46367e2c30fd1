// Whether WebKitGTK can really run for this program: the engine library at
// least as new as the one the program was built against, the engine's helper
// programs, our web-process extension, which polices every request, and our
// TLS module, which checks the engine's handshakes against the pins (no page
// may load without either).
#pragma once

#include <string>
#include <vector>

#include "platform/linux/web_engine_webkit.h"

namespace tavrin::platform {

struct EngineCheckInput {
  std::string webExtensionFile;    // empty when the install root is unknown
  std::string engineHelperFolder;  // empty when the engine's helpers were not found
  std::vector<std::string> engineHelperPrograms;
  EngineVersion runningVersion;
  EngineVersion builtVersion;
  std::string tlsModuleFile;  // empty when the install root is unknown
};

// The facts for this program, read now.
EngineCheckInput EngineCheckInputOfThisProgram();

// One line per missing or unusable part, for the log; empty when the engine
// can run. A directory in a file's place does not count as the file.
std::vector<std::string> MissingEngineParts(const EngineCheckInput& input);

}  // namespace tavrin::platform
