#!/usr/bin/env bash
# A link that cannot be parsed brings up tavrin-dialog (700 x 580, centred)
# with the diagnostic code on the clipboard, and tavrin exits 0 at once; the
# dialog keeps serving the code until it is closed. Without the helper the
# same texts and code come in a message box that tavrin serves the clipboard
# from, and the exit code is still 0.
source "$(dirname "$0")/shell_test_lib.sh"

title_regex='^Link Error - '
start_session

check_code() { # code
  local decoded
  decoded="$("$TAVRIN_DIAG_DECODE" "$1")" || fail "not a diagnostic code: $1"
  grep -q "^  reason: split_failed_parts_1$" <<<"$decoded" || fail "decoded to: $decoded"
}

# --- with the helper --------------------------------------------------------
start_logged first "$TAVRIN_BIN" "corvela:abc"
tavrin_pid=$last_pid
wait_for_exit "$tavrin_pid" 60
rc=$exit_code
[[ "$rc" == 0 ]] || fail "tavrin exit code $rc: $(cat "$session/first.out")"
expected="Step 7: Initializing SSL pinning defaults
Step 7: Loading dynamic pins synchronously
Step 7: Dynamic pins loaded OK
Step 7B: Checking app version...
Step 7B: Version check done. hasUpdate=0
Step 8: Registering URL protocol...
Step 9: Parsing command line...
Step 9: hasSchemeArgs=1"
[[ "$(cat "$session/first.out")" == "$expected" ]] || fail "log lines: $(cat "$session/first.out")"

dialog="$(wait_for_window "$title_regex")" || fail "no diagnostic dialog"
dialog_pid="$(xdotool getwindowpid "$dialog")" || fail "dialog window has no pid"
started_pids+=("$dialog_pid")
[[ "$(readlink "/proc/$dialog_pid/exe")" == */tavrin-dialog ]] || fail "dialog not shown by the helper"
# Centred on the 1280 x 1024 screen.
expected_geometry="Position: 290,222 .*Geometry: 700x580"
geometry="$(wait_for_geometry "$dialog" "$expected_geometry")"
[[ "$geometry" =~ $expected_geometry ]] || fail "dialog geometry: $geometry"
code="$(wait_for_clipboard 20)" || fail "clipboard empty while the dialog is open"
check_code "$code"

"$TAVRIN_CLOSE_WINDOW" "$dialog" || fail "cannot ask the dialog to close"
wait_until_gone "$dialog_pid" 20 || fail "the helper did not exit when its window closed"

# --- without the helper: the message box --------------------------------------
app="$session/app"
copy_player "$app"
rm "$app/lib/tavrin/tavrin-dialog"
start_logged second "$app/bin/tavrin" "corvela:abc"
tavrin_pid=$last_pid
box="$(wait_for_window "$title_regex" "$tavrin_pid")" || fail "no fallback box"
code="$(wait_for_clipboard 20)" || fail "clipboard empty while the box is open"
check_code "$code"
answer_box "$box"
wait_for_exit "$tavrin_pid" 20
rc=$exit_code
[[ "$rc" == 0 ]] || fail "exit code after the fallback box: $rc"
echo "link rejected: passed"
