#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh. A lesson whose web process is
# killed leaves tavrin running: the window shows the lesson-stopped page
# (its Reload button centred), a progress line says why, and nothing is
# reloaded until the learner presses Reload, which requests the content
# again with the identification headers. The same when the network process
# is killed.
source "$(dirname "$0")/shell_test_lib.sh"

start_session
link="$("$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link lesson-pdf \
  --server https://learn.mivora.example)" || fail "cannot mint the link"
content='.method == "GET" and .path == "/content/sample-lesson.pdf"'

content_requests() { jq -s "[.[] | select($content)] | length" "$TAVRIN_MIVORA_LOG"; }

wait_for_content_requests() { # count seconds
  local deadline=$((SECONDS + $2))
  until (($(content_requests) >= $1)); do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# The Reload button's blue at the window's centre: shown (1) or not (0).
wait_for_button() { # want seconds
  local deadline=$((SECONDS + $2)) blue shown
  while :; do
    blue="$(import -window "$window" -crop 240x60+$((width / 2 - 120))+$((height / 2 - 30)) \
      -depth 8 txt:- 2>/dev/null | grep -ci '#2563EB')"
    shown=$((blue > 2000 ? 1 : 0))
    ((shown == $1)) && return 0
    ((SECONDS < deadline)) || return 1
    sleep 0.3
  done
}

wait_for_log() { # count-of-lines pattern seconds
  local deadline=$((SECONDS + $3))
  until (($(grep -c "$2" "$session/lesson.out") >= $1)); do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

kill_children() { # process-name-prefix
  local child killed=0
  for child in $(pgrep -P "$pid" "$1"); do kill -KILL "$child" && killed=1; done
  ((killed)) || fail "no $1 process to kill"
}

press_reload() {
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2)) click 1
}

start_logged lesson "$TAVRIN_BIN" "$link"
pid=$last_pid
window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$pid" 60)" || fail "no player window"
eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
width=$WIDTH height=$HEIGHT
wait_for_content_requests 1 60 || fail "the lesson was never requested: $(cat "$session/lesson.out")"
wait_for_button 0 20 || fail "the lesson does not show"

# --- The web process killed, twice: the page each time, no reload on its own ---
for round in 1 2; do
  kill_children WebKitWebProces
  wait_for_log "$round" '^Web content process ended (crashed or killed)' 20 ||
    fail "round $round: no progress line: $(cat "$session/lesson.out")"
  wait_for_button 1 20 || fail "round $round: the lesson-stopped page does not show"
  kill -0 "$pid" || fail "round $round: tavrin ended with its web process"
  before=$(content_requests)
  sleep 3
  (($(content_requests) == before)) || fail "round $round: reloaded without the learner"

  press_reload
  wait_for_content_requests $((before + 1)) 30 || fail "round $round: Reload requested nothing"
  wait_for_button 0 30 || fail "round $round: the lesson does not come back"
done
jq -e -s "[.[] | select($content)] | all(.headers[\"x-desktop-app\"] == \"1\"
            and .headers[\"x-desktop-key\"] != null and .headers[\"x-mivora-shell\"] != null)" \
  "$TAVRIN_MIVORA_LOG" >/dev/null || fail "a reload lacks the platform headers"

# --- The network process killed: the same page, and Reload works with a new one -----
kill_children WebKitNetworkPr
wait_for_log 1 '^Web network process ended' 20 || fail "no line for the network process"
wait_for_button 1 20 || fail "no lesson-stopped page for the network process"
before=$(content_requests)
press_reload
wait_for_content_requests $((before + 1)) 30 || fail "no reload after the network process"
wait_for_button 0 30 || fail "the lesson does not come back after the network process"

close_player_window "$pid" "after the reloads"
echo "web process gone: passed"
