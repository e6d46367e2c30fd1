// Whether the web engine can run for this program, read without creating a
// web view, and how it is named to the user who has to install it.
#pragma once

#include <string>
#include <vector>

namespace tavrin::platform {

// What keeps the web engine from running for this program: one line per
// missing or unusable part, for the log; empty when it can run.
std::vector<std::string> MissingEngineParts();

// The engine's name as the texts that ask for it say it.
std::string EngineName();

}  // namespace tavrin::platform
