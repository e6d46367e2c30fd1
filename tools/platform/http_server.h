// Runs `tavrin-platform serve` until SIGTERM or SIGINT.
#pragma once

#include "serve_options.h"

namespace tavrin::local_platform {

// Returns the process exit code: 0 after a signal, 1 when start-up fails.
int RunServe(const ServeOptions& options);

}  // namespace tavrin::local_platform
