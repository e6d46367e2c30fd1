// `mivora-server hold`: a listener that breaks connections below HTTP, for
// tests of what the player does when the platform's server misbehaves.
//   silent     accepts every connection and never reads or writes on it
//   tls-break  reads the start of the TLS handshake, then hangs up
#pragma once

namespace tavrin::mivora_server {

// Runs until SIGTERM or SIGINT. Returns the process exit code (2 for a bad
// option, 1 when the listener cannot be set up).
int RunHold(int argc, char** argv, int first);

extern const char kHoldUsage[];

}  // namespace tavrin::mivora_server
