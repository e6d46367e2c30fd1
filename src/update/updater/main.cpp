// tavrin-updater: installs a new version of the player after the player has
// handed over to it and exited. Started by the player, never by hand:
//   tavrin-updater --pid N --target FOLDER --executable PROGRAM --url URL
//                  --app NAME --title T --downloading S --retrying S
//                  --installing S --failed S
// Exit status: 0 new player (or installer) started, 1 update failed (the old
// player was started again), 2 wrong arguments.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "update/update_public_key.h"
#include "update/updater_flow.h"
#include "update/updater_request.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto request = tavrin::ParseUpdaterArguments(arguments);
  if (!request) {
    std::fprintf(stderr, "tavrin-updater: %s\n", request.error().message.c_str());
    return 2;
  }
  try {
    return tavrin::RunUpdater(*request, tavrin::UpdatePublicKey());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavrin-updater: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "tavrin-updater: unexpected failure\n");
  }
  // Whatever went wrong, the learner is left with a player.
  tavrin::StartOldPlayer(*request);
  return 1;
}
