#!/usr/bin/env bash
# Every start registers the running executable as the corvela: handler; the
# desktop then starts it with the link as its one argument. A private copy of
# the program registers itself and is then swapped for a recorder of its
# arguments.
source "$(dirname "$0")/shell_test_lib.sh"

start_session
app="$session/app dir"  # a blank in the path must survive the desktop entry
copy_player "$app"

start_logged app "$app/bin/tavrin"
app_pid=$last_pid
window="$(wait_for_window '^Tavrin V' "$app_pid")" || fail "no init window"
handler="$(xdg-mime query default x-scheme-handler/corvela)"
[[ "$handler" == corvela.desktop ]] || fail "default handler: '$handler'"
entry="$XDG_DATA_HOME/applications/corvela.desktop"
grep -qx "Exec=\"$app/bin/tavrin\" %u" "$entry" || fail "desktop entry: $(cat "$entry")"
grep -qx "NoDisplay=true" "$entry" || fail "desktop entry shown in menus"
for size in 16 32 48 64 128 256; do
  [[ -s "$XDG_DATA_HOME/icons/hicolor/${size}x${size}/apps/tavrin.png" ]] || fail "no ${size} px icon"
done
"$TAVRIN_CLOSE_WINDOW" "$window" || fail "cannot close the init window"
wait_for_exit "$app_pid" 20
rc=$exit_code
[[ "$rc" == 0 ]] || fail "exit code $rc"

cat >"$app/bin/tavrin" <<RECORDER
#!/bin/sh
printf '%s\n' "\$#" "\$@" > "$session/argv.tmp" && mv "$session/argv.tmp" "$session/argv"
RECORDER
link='corvela:eyJ+/a b&c=%41:x'
gio open "$link" || fail "gio open failed"
deadline=$((SECONDS + 20))
until [[ -e "$session/argv" ]]; do
  ((SECONDS < deadline)) || fail "the handler was not started"
  sleep 0.1
done
[[ "$(cat "$session/argv")" == "1
$link" ]] || fail "handler arguments: $(cat "$session/argv")"
echo "scheme registration: passed"
