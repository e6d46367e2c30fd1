#!/usr/bin/env bash
# The web engine check of the start-up sequence with its real boxes, looking
# at a scratch engine folder that lacks one helper program:
# - the "Component Required" box; No ends the check as unusable, no other box;
# - Yes without a desktop installer shows the apt-get command to run; the
#   check then still fails and the "Installation" warning follows;
# - Yes with a desktop installer on a private session bus asks it for the
#   engine package; once the helper is there the check passes without
#   another box; an installer that fails gives "Download Error".
source "$(dirname "$0")/../shell/shell_test_lib.sh"

start_session
engine="$session/engine"
mkdir -p "$engine"
printf '#!/bin/sh\n' >"$engine/WebKitWebProcess"
chmod 0755 "$engine/WebKitWebProcess"
missing="$engine/WebKitNetworkProcess"
extension="$session/libtavrin-web-extension.so"
: >"$extension"
tls_module="$session/libtavrin-tls-pins.so"
: >"$tls_module"
required='^Mivora — Component Required$'

run_probe() { # name
  start_logged "$1" "$TAVRIN_ENGINE_CHECK_PROBE" "$extension" "$tls_module" "$engine"
  probe_pid=$last_pid
}
# Sets box to the probe's box with that title.
box_of_probe() { # title-regex
  box="$(wait_for_window "$1" "$probe_pid" 30)" || fail "no box '$1': $(cat "$session"/*.out)"
}
ends_with() { # name exit-code
  wait_for_exit "$probe_pid" 20
  [[ "$exit_code" == "$2" ]] || fail "$1: exit code $exit_code: $(cat "$session/$1.out")"
  grep -qx "usable=$(( $2 == 0 ))" "$session/$1.out" || fail "$1: $(cat "$session/$1.out")"
}
press() { # window key
  xdotool windowactivate "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null
  xdotool key --clearmodifiers "$2"
}

# --- No --------------------------------------------------------------------------
run_probe no
box_of_probe "$required"
press "$box" alt+n
ends_with no 1
grep -qx "Web engine check: web engine helper $missing missing" "$session/no.out" ||
  fail "log: $(cat "$session/no.out")"

# --- Yes, no installer on the session bus: the command ----------------------------
run_probe command
box_of_probe "$required"
answer_box "$box"
box_of_probe '^Installing\.\.\.$'
# Tab moves from OK to the selectable text.
press "$box" Tab
press "$box" ctrl+a
press "$box" ctrl+c
text="$(wait_for_clipboard 10)" || fail "the command box's text cannot be copied"
grep -qx 'sudo apt-get install libwebkit2gtk-4.1-0' <<<"$text" || fail "command box: $text"
answer_box "$box"
box_of_probe '^Installation$'
answer_box "$box"
ends_with command 1

# --- Yes, a desktop installer on a private session bus ------------------------------
cat >"$session/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$session/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
start_logged bus dbus-daemon --config-file="$session/bus.conf" --nofork --nopidfile
deadline=$((SECONDS + 20))
until [[ -S "$session/bus" ]]; do
  ((SECONDS < deadline)) || fail "the private session bus did not start: $(cat "$session/bus.out")"
  sleep 0.1
done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$session/bus"
start_installer() { # extra-arguments...
  start_logged installer "$TAVRIN_FAKE_PACKAGE_INSTALLER" "$session/requests" "$missing" "$@"
  installer_pid=$last_pid
  local deadline=$((SECONDS + 20))
  until grep -qx ready "$session/installer.out" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the fake installer did not start: $(cat "$session"/*.out)"
    sleep 0.1
  done
}

start_installer
run_probe install
box_of_probe "$required"
answer_box "$box"
box_of_probe '^Installing\.\.\.$'
answer_box "$box"
ends_with install 0
[[ "$(cat "$session/requests")" == "libwebkit2gtk-4.1-0 desktop_id=corvela.desktop" ]] ||
  fail "install requests: $(cat "$session/requests")"
[[ -x "$missing" ]] || fail "the fake installation did not happen"

rm "$missing" "$session/requests"
kill "$installer_pid"
wait "$installer_pid" 2>/dev/null
start_installer --fail
run_probe refused
box_of_probe "$required"
answer_box "$box"
box_of_probe '^Installing\.\.\.$'
answer_box "$box"
box_of_probe '^Download Error$'
answer_box "$box"
ends_with refused 1
[[ "$(cat "$session/requests")" == "libwebkit2gtk-4.1-0 desktop_id=corvela.desktop" ]] ||
  fail "refused requests: $(cat "$session/requests")"
echo "engine check: passed"
