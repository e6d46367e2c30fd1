#!/usr/bin/env bash
# One process per mode: a second start without arguments is refused with the
# box and exits 0 while the first goes on; a start with an argument (player
# mode, not a link: it shows the init window) is allowed beside it. Closing a
# window ends its process with code 0.
source "$(dirname "$0")/shell_test_lib.sh"

window_regex='^Tavrin V 4\.15\.0$'
start_session

start_logged init "$TAVRIN_BIN"
init_pid=$last_pid
init_window="$(wait_for_window "$window_regex" "$init_pid")" || fail "no init window"
geometry="$(wait_for_geometry "$init_window" "Geometry: 1024x768")"
[[ "$geometry" =~ "Geometry: 1024x768" ]] || fail "init window geometry: $geometry"

start_logged second "$TAVRIN_BIN"
second_pid=$last_pid
box="$(wait_for_window '^Tavrin$' "$second_pid")" || fail "no already-running box"
answer_box "$box"
wait_for_exit "$second_pid" 20
rc=$exit_code
[[ "$rc" == 0 ]] || fail "refused start exited $rc"
grep -q "^Step" "$session/second.out" && fail "refused start went on: $(cat "$session/second.out")"
kill -0 "$init_pid" 2>/dev/null || fail "the first instance ended"

start_logged player "$TAVRIN_BIN" "not-a-link"
player_pid=$last_pid
player_window="$(wait_for_window "$window_regex" "$player_pid")" || fail "other mode refused"
grep -q "^Step 9: hasSchemeArgs=0$" "$session/player.out" || fail "$(cat "$session/player.out")"

for pair in "$init_pid:$init_window" "$player_pid:$player_window"; do
  "$TAVRIN_CLOSE_WINDOW" "${pair#*:}" || fail "cannot close window ${pair#*:}"
  wait_for_exit "${pair%%:*}" 20
  rc=$exit_code
  [[ "$rc" == 0 ]] || fail "closing the window gave exit code $rc"
done
echo "single instance: passed"
