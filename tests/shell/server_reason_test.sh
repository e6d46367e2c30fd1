#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh. A link the platform refuses
# with a message shows that message in the warning box over the frame window;
# tavrin exits 1 once it is answered. Start-up reached the local Mivora server for
# its pins and the content request. The splash shown meanwhile closes itself.
source "$(dirname "$0")/shell_test_lib.sh"

start_session
link="$("$TAVRIN_MIVORA_BIN" mint --credential c --link link-expired \
  --server https://learn.mivora.example)" || fail "cannot mint a link"

start_logged player "$TAVRIN_BIN" "$link"
player_pid=$last_pid
box="$(wait_for_window '^Tavrin - ' "$player_pid" 60)" || fail "no warning box: $(cat "$session/player.out")"
wait_for_window '^Tavrin V 4\.15\.0$' "$player_pid" 5 >/dev/null || fail "no frame window behind the box"
# The splash came up at its full size, centred on the 1280 x 1024 screen, and
# closes itself after 15 s while the box waits.
splash="$(wait_for_window '^Mivora Splash$' "$player_pid" 5)" || fail "no splash"
expected_geometry="Position: 415,287 .*Geometry: 450x450"
geometry="$(wait_for_geometry "$splash" "$expected_geometry")"
[[ "$geometry" =~ $expected_geometry ]] || fail "splash geometry: $geometry"
deadline=$((SECONDS + 25))
while xdotool getwindowname "$splash" >/dev/null 2>&1; do
  ((SECONDS < deadline)) || fail "the splash did not close itself"
  sleep 0.2
done
kill -0 "$player_pid" 2>/dev/null || fail "tavrin ended before the box was answered"
answer_box "$box"
wait_for_exit "$player_pid" 20
rc=$exit_code
[[ "$rc" == 1 ]] || fail "exit code $rc"
grep -q "^Step 7: Dynamic pins loaded OK$" "$session/player.out" || fail "$(cat "$session/player.out")"
jq -e -s 'any(.[]; .method == "PUT" and .link_id == "link-expired" and .status == 404)
          and any(.[]; .path == "/pins" and .status == 200)' "$TAVRIN_MIVORA_LOG" >/dev/null ||
  fail "platform log: $(cat "$TAVRIN_MIVORA_LOG")"
echo "server reason: passed"
