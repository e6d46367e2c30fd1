#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh with the platform offering a
# mandatory update. The prompt takes its texts from the language files beside
# the executable; on OK the download opens in the browser (a player run from
# its build folder is no installed bundle, so it has no updater) and tavrin
# exits 0 before registering anything.
source "$(dirname "$0")/shell_test_lib.sh"

start_session
record_browser

start_logged app "$TAVRIN_BIN"
app_pid=$last_pid
box="$(wait_for_window '^Tavrin - Update Required / ' "$app_pid" 60)" ||
  fail "no update prompt: $(cat "$session/app.out")"
answer_box "$box"
wait_for_exit "$app_pid" 20
rc=$exit_code
[[ "$rc" == 0 ]] || fail "exit code $rc"
grep -q "^Step 7B: Version check done. hasUpdate=1$" "$session/app.out" || fail "$(cat "$session/app.out")"
grep -q "^Step 8" "$session/app.out" && fail "start-up went on after the update hand-over"
deadline=$((SECONDS + 10))
until [[ -e "$session/opened" ]]; do
  ((SECONDS < deadline)) || fail "the download was not opened"
  sleep 0.1
done
[[ "$(cat "$session/opened")" == "https://downloads.mivora-cdn.example/desktop/tavrin-4.16.bin" ]] ||
  fail "opened: $(cat "$session/opened")"
echo "update offer: passed"
