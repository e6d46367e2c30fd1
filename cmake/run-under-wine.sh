#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own Wine
# prefix (never the user's ~/.wine), quietly, with nothing installed into the
# desktop: CMake's emulator for the Windows build (tests, test discovery).
#   run-under-wine.sh PROGRAM.exe [ARGUMENTS...]
# TAVRIN_WINE_PREFIX names the prefix; ./dev test prepares it and starts a
# persistent wineserver first.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${TAVRIN_WINE_PREFIX:-$here/build/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
exec wine "$@"
