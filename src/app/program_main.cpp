#include <cstdio>

#include "app/log_line.h"
#include "app/startup.h"
#include "platform/module_path.h"
#include "platform/program_entry.h"
#include "update/program_replacement.h"

namespace tavrin {

int ProgramMain(const platform::CommandLine& commandLine) {
  try {
    // An updater that stopped midway left its backup beside us; while it is
    // there no update can take place.
    if (RemoveLeftoverBackup(platform::GetModulePath())) {
      LogLine("Update: removed the backup an unfinished update left");
    }
    return RunApplication(commandLine.args, commandLine.tail);
  } catch (...) {
    std::fputs("Unexpected error during start-up\n", stderr);
    return 1;
  }
}

}  // namespace tavrin
