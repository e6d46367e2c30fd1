// Runs `mivora-server serve` until SIGTERM or SIGINT.
#pragma once

#include "serve_options.h"

namespace tavrin::mivora_server {

// Returns the process exit code: 0 after a signal, 1 when start-up fails.
int RunServe(const ServeOptions& options);

}  // namespace tavrin::mivora_server
