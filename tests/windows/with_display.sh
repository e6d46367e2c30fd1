#!/usr/bin/env bash
# Runs a command with DISPLAY on an Xvfb of its own (1280 x 1024), stopped
# when the command ends: started before Wine, so that every Windows program
# of the command shows its windows there.
set -uo pipefail
folder="$(mktemp -d "${TMPDIR:-/tmp}/with-display.XXXXXX")" || exit 125
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$folder/display" \
  >"$folder/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill -TERM "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$folder"' EXIT
tries=0
until [[ -s "$folder/display" ]]; do
  kill -0 "$xvfb" 2>/dev/null || { echo "with_display: Xvfb did not start" >&2; exit 125; }
  ((++tries > 100)) && { echo "with_display: Xvfb gave no display" >&2; exit 125; }
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$folder/display")"
"$@"
