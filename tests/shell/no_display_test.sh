#!/usr/bin/env bash
# Without a graphical session tavrin says why on standard error and exits 1,
# before any network or registration step.
source "$(dirname "$0")/shell_test_lib.sh"

start_private_home
unset DISPLAY
for args in "" "corvela:abc"; do
  # shellcheck disable=SC2086
  "$TAVRIN_BIN" $args >"$session/out" 2>&1
  rc=$?
  [[ $rc == 1 ]] || fail "exit code $rc with args '$args': $(cat "$session/out")"
  grep -q "requires a graphical desktop session" "$session/out" ||
    fail "no reason given: $(cat "$session/out")"
  grep -q "^Step" "$session/out" && fail "start-up went past the display check: $(cat "$session/out")"
done
[[ -e "$XDG_DATA_HOME/applications" ]] && fail "registered the scheme without a display"
echo "no display: passed"
