#!/usr/bin/env bash
# The demo: the local Mivora server in the sandbox, a link minted for a watermarked
# PDF lesson, and tavrin opening it.
#   run-demo.sh <build dir> [screenshot path]
# With $DISPLAY set, the player opens on that display and the demo ends when
# its window is closed. Without one, it runs on a virtual display, saves a
# screenshot of the player showing the lesson and prints its path.
# Runs inside tools/sandbox/run-in-sandbox.sh (see ./dev demo).
set -euo pipefail
build=$1
shot=${2:-$build/demo/tavrin-demo.png}
mivora_server=$build/tools/mivora/mivora-server
tavrin=$build/bin/tavrin

# A private profile, so the demo leaves the user's own settings alone.
profile=$build/demo/profile
rm -rf "$profile"
mkdir -p "$profile"/{home,data,config,runtime}
chmod 700 "$profile/runtime"
export HOME=$profile/home XDG_DATA_HOME=$profile/data XDG_CONFIG_HOME=$profile/config
export XDG_RUNTIME_DIR=$profile/runtime NO_AT_BRIDGE=1

link=$("$mivora_server" mint --credential learner-1042 --link lesson-pdf --server https://learn.mivora.example)
echo "demo: link $link" >&2

if [[ -n "${DISPLAY:-}" ]]; then
  echo "demo: opening the lesson on $DISPLAY; close the window to end the demo" >&2
  exec "$tavrin" "$link"
fi

export DBUS_SESSION_BUS_ADDRESS=disabled:
Xvfb :93 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X93 ]] && break; sleep 0.05; done
export DISPLAY=:93

"$tavrin" "$link" &
player=$!
# The lesson is on screen once the viewer has fetched the PDF and drawn it.
for _ in $(seq 200); do
  grep -q '"path":"/content/sample-lesson.pdf"' "$TAVRIN_MIVORA_LOG" 2>/dev/null && break
  kill -0 $player 2>/dev/null || { echo "demo: tavrin ended early" >&2; exit 1; }
  sleep 0.1
done
sleep 4
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
kill $player 2>/dev/null || true
wait $player 2>/dev/null || true
echo "$shot"
