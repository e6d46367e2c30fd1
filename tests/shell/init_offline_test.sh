#!/usr/bin/env bash
# Runs in a network namespace of its own, with only the loopback: the learner
# is offline. The init screen cannot reach the platform's start page, which
# is pinned: it stays up (the offline page, not an interception report), and
# closing it ends tavrin with 0.
source "$(dirname "$0")/shell_test_lib.sh"

ip link set lo up 2>/dev/null
start_session

start_logged init "$TAVRIN_BIN"
pid=$last_pid
window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$pid" 60)" || fail "no init window: $(cat "$session/init.out")"
# The start page has been tried by now; no interception report comes.
sleep 6
wait_for_window 'Network Connection Intercepted' "" 1 >/dev/null &&
  fail "an interception report for an unreachable start page"
kill -0 "$pid" 2>/dev/null || fail "tavrin ended: $(cat "$session/init.out")"
grep -q "Diagnostic" "$session/init.out" && fail "$(cat "$session/init.out")"

"$TAVRIN_CLOSE_WINDOW" "$window" || fail "cannot close the init window"
wait_for_exit "$pid" 20
[[ "$exit_code" == 0 ]] || fail "exit code after closing: $exit_code"
echo "init offline: passed"
