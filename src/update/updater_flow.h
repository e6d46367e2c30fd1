// tavrin-updater's whole run: download, verify, then start an installer or
// swap the installed bundle for the new one, and always end by starting a
// player (the new one, or the old one again).
#pragma once

#include <string_view>

#include "update/updater_request.h"

namespace tavrin {

inline constexpr char kUpdaterUserAgent[] = "Mozilla/5.0 (X11; Linux x86_64) MivoraUpdater";

// Exit codes: 0 when the new player (or an installer) was started, 1 when
// the update failed (the old player was started again) or another updater is
// already replacing the same folder.
int RunUpdater(const UpdaterRequest& request, std::string_view publicKey);

// Starts the old player again when its program exists: the last resort after
// an unexpected failure.
void StartOldPlayer(const UpdaterRequest& request);

}  // namespace tavrin
