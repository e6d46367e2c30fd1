// tavrin-updater.exe: installs a new version of the player after the player
// has handed over to it and exited. Started by the player, never by hand,
// with the arguments of updater_request.h. Exit status: 0 new player (or
// installer) started, 1 update failed (the old player was started again),
// 2 wrong arguments.
#include <exception>
#include <string>
#include <vector>

#include "platform/program_entry.h"
#include "update/signed_program_updater.h"
#include "update/updater_request.h"
#include "update/updater_steps.h"

namespace tavrin {

int ProgramMain(const platform::CommandLine& commandLine) {
  if (commandLine.args.empty()) {
    UpdaterLog("cannot read the command line");
    return 2;
  }
  const std::vector<std::string> arguments(commandLine.args.begin() + 1, commandLine.args.end());
  const auto request = ParseUpdaterArguments(arguments);
  if (!request) {
    UpdaterLog(request.error().message);
    return 2;
  }
  try {
    return RunSignedProgramUpdater(*request);
  } catch (const std::exception& error) {
    UpdaterLog(error.what());
  } catch (...) {
    UpdaterLog("unexpected failure");
  }
  // Whatever went wrong, the learner is left with a player.
  StartProgram(request->executable);
  return 1;
}

}  // namespace tavrin
