// Which generation of Windows runs, as the true version reports it (not the
// one compatibility settings show the program).
#pragma once

namespace tavrin::platform {

// 11, 10, 8, 7, or -1 for anything else (a version that could not be read
// is all zeros).
int WindowsGenerationOf(unsigned major, unsigned minor, unsigned build);

int GetWindowsGeneration();

}  // namespace tavrin::platform
