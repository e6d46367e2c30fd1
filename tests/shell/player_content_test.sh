#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh. tavrin opened with minted links
# shows the content in the frame window: the platform sees, in order, the pin
# list, the early version check, the content request and the version check
# against the link's server, all over one connection and without a pre-flight
# request, then the content itself requested by the web view with the
# identification headers; the
# window is brought up with its title; closing it ends tavrin with 0.
source "$(dirname "$0")/shell_test_lib.sh"

start_session
mint() { "$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link "$1" \
  --server https://learn.mivora.example || fail "cannot mint $1"; }

# Waits until the platform log holds a request matching a jq condition.
wait_for_request() { # jq-condition seconds
  local deadline=$((SECONDS + $2))
  until jq -e -s "any(.[]; $1)" "$TAVRIN_MIVORA_LOG" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# --- A PDF lesson ----------------------------------------------------------------
start_logged pdf "$TAVRIN_BIN" "$(mint lesson-pdf)"
pid=$last_pid
window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$pid" 60)" || fail "no player window: $(cat "$session/pdf.out")"
wait_for_request '.method == "GET" and .path == "/content/sample-lesson.pdf"' 60 ||
  fail "the PDF was never requested: $(cat "$session/pdf.out")"

# The API requests in the order of start-up, with no pre-flight request
# before them: each connection's chain is checked in its handshake.
order="$(jq -r -s '[.[] | .path] | join(" ")' "$TAVRIN_MIVORA_LOG")"
expected="/pins /api/desktop/version/latest.json /api/desktop/content-links/resolve/data /api/desktop/app-version/latest /content/sample-lesson.pdf"
[[ "$order" == "$expected"* ]] || fail "request order: $order"
jq -e -s 'all(.[]; .method != "HEAD")' "$TAVRIN_MIVORA_LOG" >/dev/null ||
  fail "a pre-flight request was made: $order"
# All of them came over one connection.
connections="$(jq -s '(map(.path) | index("/api/desktop/app-version/latest")) as $last
  | [.[0:$last + 1][] | .remote_port] | unique | length' "$TAVRIN_MIVORA_LOG")"
[[ "$connections" == 1 ]] || fail "the start-up's platform calls used $connections connections"
# The content came through the web view as a platform request.
jq -e -s 'any(.[]; .path == "/content/sample-lesson.pdf" and .headers["x-desktop-app"] == "1"
            and .headers["x-desktop-key"] != null and .headers["x-mivora-shell"] != null
            and (.headers["user-agent"] | test("Mivora") | not))' "$TAVRIN_MIVORA_LOG" >/dev/null ||
  fail "the content request lacks the platform headers: $(tail -n 1 "$TAVRIN_MIVORA_LOG")"

"$TAVRIN_CLOSE_WINDOW" "$window" || fail "cannot close the player window"
wait_for_exit "$pid" 20
[[ "$exit_code" == 0 ]] || fail "exit code after closing: $exit_code"

# --- An HTML lesson: the generated embed page frames it -----------------------------
start_logged html "$TAVRIN_BIN" "$(mint lesson-html)"
pid=$last_pid
window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$pid" 60)" || fail "no player window for HTML"
wait_for_request '.path == "/content/lesson/lesson.js"' 60 ||
  fail "the framed lesson did not load its script: $(cat "$session/html.out")"
# Ctrl+P in the framed lesson reaches the player's printer dialog.
sleep 1
xdotool mousemove --window "$window" 640 360 click 1
xdotool key ctrl+p
dialog="$(wait_for_window '^Select Printer$' "$pid" 20)" ||
  fail "Ctrl+P in the framed lesson opened no printer dialog: $(cat "$session/html.out")"
xdotool key --window "$dialog" Escape
kill -TERM "$pid"
echo "player content: passed"
