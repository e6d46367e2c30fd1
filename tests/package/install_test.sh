#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh. `cmake --install` into a prefix
# whose path holds blanks and Arabic letters gives a player that works from
# there: a minted lesson shows (its PDF reaches the platform), a broken link
# opens the installed diagnostic helper, and without its web-process
# extension the player stops at the engine check's box.
#   install_test.sh <build folder>
source "$(dirname "$0")/../shell/shell_test_lib.sh"
source "$(dirname "$0")/package_test_lib.sh"

build="$1"
start_session
prefix="$session/مجلد التثبيت/prefix dir"
cmake --install "$build" --prefix "$prefix" >"$session/install.log" ||
  fail "cmake --install failed: $(cat "$session/install.log")"
[[ "$(installed_files "$prefix")" == "$expected_install" ]] ||
  fail "installed files: $(installed_files "$prefix")"

open_lesson "$prefix/bin/tavrin" lesson

start_logged broken "$prefix/bin/tavrin" "corvela:abc"
wait_for_exit "$last_pid" 60
[[ "$exit_code" == 0 ]] || fail "broken link: exit code $exit_code: $(cat "$session/broken.out")"
dialog="$(wait_for_window '^Link Error - ')" || fail "no diagnostic dialog"
dialog_pid="$(xdotool getwindowpid "$dialog")" || fail "dialog window has no pid"
started_pids+=("$dialog_pid")
[[ "$(readlink "/proc/$dialog_pid/exe")" == "$prefix/lib/tavrin/tavrin-dialog" ]] ||
  fail "dialog shown by $(readlink "/proc/$dialog_pid/exe")"
"$TAVRIN_CLOSE_WINDOW" "$dialog"
wait_until_gone "$dialog_pid" 20 || fail "the dialog did not close"

rm "$prefix/lib/tavrin/web-extensions/libtavrin-web-extension.so"
start_logged no_extension "$prefix/bin/tavrin"
box="$(wait_for_window '^Mivora — Component Required$' "$last_pid" 30)" ||
  fail "no engine box: $(cat "$session/no_extension.out")"
xdotool windowfocus "$box" && xdotool key --clearmodifiers alt+n
wait_for_exit "$last_pid" 20
[[ "$exit_code" == 1 ]] || fail "declined engine check: exit code $exit_code"
grep -q "^Web engine check: web-process extension $prefix/lib/tavrin/web-extensions/libtavrin-web-extension.so missing$" \
  "$session/no_extension.out" || fail "log: $(cat "$session/no_extension.out")"
echo "install: passed"
