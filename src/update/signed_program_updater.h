// tavrin-updater's whole run where a new version is one signed program:
// download, check its signer against the installed player's, then start it as
// an installer or put it in the player's place, and always end by starting a
// player (the new one, or the old one again).
#pragma once

#include "update/updater_request.h"

namespace tavrin {

inline constexpr char kSignedUpdaterUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) MivoraUpdater";

// Exit codes: 0 when the new player (or an installer) was started, 1 when
// the update failed (the old player was started again) or another updater is
// already updating the same folder. `request.executable` is the program
// replaced; `request.targetFolder` its folder.
int RunSignedProgramUpdater(const UpdaterRequest& request);

}  // namespace tavrin
