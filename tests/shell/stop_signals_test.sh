#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh. SIGTERM or SIGINT at each step
# of start-up, or while the lesson or the init screen shows, ends tavrin as
# closing its window does: exit code 0 within seconds, no further request, no
# box or dialog, and none of its web processes left. A step that waits for the platform is held
# open by a platform that answers that request only after minutes, so the
# signal lands while tavrin waits for it. After kill -9 of tavrin or of its
# web process, the next start shows the lesson at once.
#
# The platform's names resolve to 127.0.1.1, where each case starts the
# platform it needs.
source "$(dirname "$0")/shell_test_lib.sh"

readonly address=127.0.1.1
readonly hold=(--delay-ms 300000 --delay-prefix)
readonly names="learn.mivora.example mivora.example www.mivora.example api.mivora.example
  mivora-cdn.example downloads.mivora-cdn.example"

start_session
record_browser
# shellcheck disable=SC2086
printf '127.0.0.1 localhost\n%s %s\n' "$address" "$(echo $names)" >"$session/hosts"
mount --bind "$session/hosts" /etc/hosts || fail "cannot bind the name table"
link="$("$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link lesson-pdf \
  --server https://learn.mivora.example)" || fail "cannot mint a link"
readonly link

server_pid=""
# Starts the platform with extra flags, logging to $session/<name>.jsonl.
start_server() { # name [flags...]
  local name="$1"
  shift
  log="$session/$name.jsonl"
  : >"$log"
  start_logged "server-$name" "$TAVRIN_MIVORA_BIN" serve --address "$address" --port 443 \
    --log "$log" "$@"
  server_pid=$last_pid
  wait_for_listener "$address" 443 || fail "$name: the platform does not start"
}

# A held answer keeps the platform's own stop waiting: it is ended outright.
stop_server() {
  kill -KILL "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
}

# Starts tavrin with the link, the signals at their defaults and the phase
# marks on, in a process group of its own (a terminal's Ctrl+C reaches the
# whole group). Sets pid.
start_player() { # name
  start_logged "$1" env --default-signal=INT,TERM TAVRIN_BENCH_TRACE=1 \
    setsid "$TAVRIN_BIN" "$link"
  pid=$last_pid
}

requests() { jq -s 'length' "$log"; }

# Waits until tavrin is at the step: a window shown, the platform holding the
# answer to a path (tavrin waits for it), or a phase mark written.
wait_for_step() { # name step
  local name="$1" step="$2" deadline=$((SECONDS + 60))
  until case "$step" in
    window:*) xdotool search --onlyvisible --pid "$pid" --name "${step#window:}" >/dev/null 2>&1 ;;
    holding:*) grep -qs "^mivora-server: holding ${step#holding:}" "$session/server-$name.out" ;;
    mark:*) grep -qs "^bench-mark ${step#mark:} " "$session/$name.out" ;;
  esac; do
    kill -0 "$pid" 2>/dev/null || fail "$name: tavrin ended before $step: $(cat "$session/$name.out")"
    ((SECONDS < deadline)) || fail "$name: never reached $step: $(cat "$session/$name.out")"
    sleep 0.05
  done
  return 0
}

children_of() { pgrep -P "$1" | tr '\n' ' '; }

expect_gone() { # name pids...
  local name="$1" child
  shift
  for child in "$@"; do
    wait_until_gone "$child" 10 || fail "$name: process $child ($(cat "/proc/$child/comm")) is left"
  done
}

# A start that shows the lesson, then closes.
expect_next_start_works() { # name
  start_player "$1-next"
  wait_for_step "$1-next" mark:content-loaded
  close_player_window "$pid" "$1-next"
}

# --- A signal at each step ------------------------------------------------------------
signal_case() { # name signal step [server flags...]
  local name="$1" signal="$2" step="$3" children before
  shift 3
  start_server "$name" "$@"
  start_player "$name"
  wait_for_step "$name" "$step"
  children="$(children_of "$pid")"
  before="$(requests)"
  kill "-$signal" "$pid"
  wait_for_exit "$pid" 10
  [[ "$exit_code" == 0 ]] || fail "$name: exit code $exit_code after SIG$signal"
  # shellcheck disable=SC2086
  expect_gone "$name" $children
  (($(requests) == before)) || fail "$name: requests after the signal: $(jq -c .path "$log")"
  # The signal came before the next phase began.
  if [[ "$step" == mark:* ]]; then
    [[ "$(grep '^bench-mark ' "$session/$name.out" | tail -n 1 | cut -d ' ' -f 2)" == "${step#mark:}" ]] ||
      fail "$name: the signal came too late: $(cat "$session/$name.out")"
  fi
  [[ -z "$(xdotool search --name '^Link Error' 2>/dev/null)" ]] || fail "$name: a diagnostic dialog"
  [[ ! -e "$session/opened" ]] || fail "$name: opened $(cat "$session/opened")"
  stop_server
  echo "$name: passed"
}

signal_case splash TERM 'window:^Mivora Splash$' "${hold[@]}" /pins
signal_case pin-list INT holding:/pins "${hold[@]}" /pins
signal_case version-check TERM holding:/api/desktop/version/ "${hold[@]}" /api/desktop/version/
signal_case link-resolution INT holding:/api/desktop/content-links/ "${hold[@]}" /api/desktop/content-links/
signal_case link-server-version-check TERM holding:/api/desktop/app-version/ "${hold[@]}" /api/desktop/app-version/
signal_case update-offer INT 'window:^Tavrin - Update Available / ' --version-answer \
  '{"version":"4.16","is_required":0,"link":"https://downloads.mivora-cdn.example/desktop/tavrin-4.16.bin"}'
# The browser comes up while the link is read: the signal lands once it is up,
# before the lesson.
signal_case engine-up TERM mark:engine-up
signal_case lesson INT mark:content-loaded

start_server terminal

# Ctrl+C in a terminal: the web processes get the signal too.
for step in engine-start content-loaded; do
  start_player "terminal-$step"
  wait_for_step "terminal-$step" "mark:$step"
  children="$(children_of "$pid")"
  kill -INT -- "-$pid"
  wait_for_exit "$pid" 10
  [[ "$exit_code" == 0 ]] || fail "terminal at $step: exit code $exit_code after Ctrl+C"
  # shellcheck disable=SC2086
  expect_gone "terminal-$step" $children
  echo "Ctrl+C in a terminal at $step: passed"
done

# The init screen (started without a link) ends the same way.
start_logged init env --default-signal=INT,TERM setsid "$TAVRIN_BIN"
pid=$last_pid
wait_for_logged "$log" '.path == "/desktop/start"' 60 || fail "init: no start page: $(cat "$session/init.out")"
children="$(children_of "$pid")"
kill -TERM "$pid"
wait_for_exit "$pid" 10
[[ "$exit_code" == 0 ]] || fail "init: exit code $exit_code after SIGTERM"
# shellcheck disable=SC2086
expect_gone init $children
echo "init screen: passed"

# --- kill -9 ---------------------------------------------------------------------------
for step in engine-start content-loaded; do
  start_player "kill-player-$step"
  wait_for_step "kill-player-$step" "mark:$step"
  children="$(children_of "$pid")"
  kill -KILL "$pid"
  wait_for_exit "$pid" 10
  expect_next_start_works "kill-player-$step"
  # shellcheck disable=SC2086
  expect_gone "kill-player-$step" $children
  echo "kill -9 of the player at $step: passed"
done

start_player kill-web-process
wait_for_step kill-web-process mark:content-loaded
web_process="$(pgrep -P "$pid" -x WebKitWebProces)" || fail "no web process"
kill -KILL "$web_process"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "tavrin ended with its web process: $(cat "$session/kill-web-process.out")"
close_player_window "$pid" kill-web-process
expect_next_start_works kill-web-process
echo "kill -9 of the web process: passed"
stop_server
echo "stop signals: passed"
