// Runs the web engine check of the start-up sequence with its real boxes,
// with the facts of this machine except the places it looks in:
//   engine_check_probe <extension file> <TLS module file> <engine helper folder>
// Prints "usable=1" or "usable=0"; exit status 0 when usable.
#include <cstdio>

#include "app/runtime_provisioning.h"
#include "platform/display.h"
#include "platform/linux/engine_check_linux.h"
#include "platform/main_loop.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: engine_check_probe <extension file> <TLS module file> <engine helper "
                 "folder>\n");
    return 2;
  }
  tavrin::platform::OpenGraphicalSession();
  tavrin::platform::MarkMainThread();
  const bool usable = tavrin::EnsureWebViewRuntime([&] {
    tavrin::platform::EngineCheckInput input = tavrin::platform::EngineCheckInputOfThisProgram();
    input.webExtensionFile = argv[1];
    input.tlsModuleFile = argv[2];
    input.engineHelperFolder = argv[3];
    return tavrin::platform::MissingEngineParts(input);
  });
  std::printf("usable=%d\n", usable ? 1 : 0);
  return usable ? 0 : 1;
}
