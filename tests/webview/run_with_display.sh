#!/usr/bin/env bash
# Runs a command on a virtual display inside the sandbox. The web
# engine resolves names with AI_ADDRCONFIG, which does not count 127.0.0.1 as
# a configured address: a second loopback address lets the platform's names
# resolve as they do for every other client.
set -euo pipefail
ip addr add 127.0.0.2/8 dev lo 2>/dev/null || true
# No session bus is started for the tests (the engine would start one, and an
# accessibility bus on it).
export NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=disabled:
exec xvfb-run -a -s "-screen 0 1280x800x24" "$@"
