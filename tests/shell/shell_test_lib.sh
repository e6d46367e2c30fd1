# Helpers for the script tests that run the real tavrin on a private X
# server. Source it, then call start_session. Expects TAVRIN_BIN (and, per
# test, TAVRIN_DIAG_DECODE, TAVRIN_CLOSE_WINDOW).
#
# A session is a private HOME, XDG_RUNTIME_DIR, XDG_DATA_HOME and
# XDG_CONFIG_HOME, no session bus or accessibility bus, and an Xvfb of its
# own. Everything the test started is stopped on exit (the X server last: the
# programs showing windows on it end with it).

set -uo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

started_pids=()
session=""
xvfb_pid=""

cleanup() {
  local pid
  for pid in "${started_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  [[ -n "$xvfb_pid" ]] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [[ -n "$session" ]] && rm -rf "$session"
  return 0
}
trap cleanup EXIT

# Private folders and environment; no display yet.
start_private_home() {
  session="$(mktemp -d "${TMPDIR:-/tmp}/tavrin-shell-test.XXXXXX")" || fail "no scratch folder"
  export HOME="$session/home"
  export XDG_RUNTIME_DIR="$session/run"
  export XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CONFIG_HOME="$HOME/.config"
  export XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # No desktop services: nothing may reach (or autolaunch) a session bus.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$session/no-session-bus"
  export NO_AT_BRIDGE=1
  unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION XDG_DATA_DIRS \
    XDG_CONFIG_DIRS
}

start_session() {
  start_private_home
  local fd_file="$session/display"
  # -noreset: a server that resets when its last client leaves refuses the
  # programs that connect meanwhile (a helper started by a program that ends).
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$fd_file" \
    >"$session/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local tries=0
  until [[ -s "$fd_file" ]]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$session/xvfb.log")"
    ((++tries > 100)) && fail "Xvfb gave no display number"
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$fd_file")"
}

# A browser stand-in first on PATH: it records in $session/opened what it was
# asked to open (one argument per line).
record_browser() {
  mkdir -p "$session/bin"
  cat >"$session/bin/xdg-open" <<RECORDER
#!/bin/sh
printf '%s\n' "\$@" > "$session/opened.tmp" && mv "$session/opened.tmp" "$session/opened"
RECORDER
  chmod +x "$session/bin/xdg-open"
  export PATH="$session/bin:$PATH"
}

# Copies the player out of the build tree, which has the install layout, into
# a folder of its own: <root>/bin/tavrin and its parts under <root>.
copy_player() { # root
  local build
  build="$(dirname "$(dirname "$TAVRIN_BIN")")"
  mkdir -p "$1/bin" "$1/lib" "$1/share/icons" || fail "cannot create $1"
  cp "$TAVRIN_BIN" "$1/bin/" &&
    cp -r "$build/lib/tavrin" "$1/lib/" &&
    cp -r "$build/share/tavrin" "$1/share/" &&
    cp -r "$build/share/icons/hicolor" "$1/share/icons/" || fail "cannot copy the player to $1"
}

# Starts a command in the background with its output in $session/<name>.out;
# sets last_pid.
start_logged() { # name command...
  local name="$1"
  shift
  "$@" >"$session/$name.out" 2>&1 &
  last_pid=$!
  started_pids+=("$last_pid")
}

# Polls until a shown window whose name matches the regular expression exists
# (optionally: belonging to a pid); prints its id.
wait_for_window() { # regex [pid] [seconds]
  local regex="$1" pid="${2:-}" seconds="${3:-30}" ids
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    if [[ -n "$pid" ]]; then
      ids="$(xdotool search --all --onlyvisible --pid "$pid" --name "$regex" 2>/dev/null)"
    else
      ids="$(xdotool search --onlyvisible --name "$regex" 2>/dev/null)"
    fi
    if [[ -n "$ids" ]]; then
      head -n 1 <<<"$ids"
      return 0
    fi
    sleep 0.1
  done
  return 1
}


# Waits for a child of this shell to end and sets exit_code. Fails the test
# when it is still running after the time limit. (Not in a command
# substitution: only this shell can collect its children.)
wait_for_exit() { # pid seconds
  local pid="$1" deadline=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "process $pid still running after $2 s"
    sleep 0.1
  done
  wait "$pid"
  exit_code=$?
}

# Closes the player window of a tavrin process as a window manager's close
# button does; tavrin must then end with exit code 0. Sets exit_code.
close_player_window() { # pid label
  local window
  window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$1" 10)" || fail "$2: no player window"
  "$TAVRIN_CLOSE_WINDOW" "$window" || fail "$2: cannot close the player window"
  wait_for_exit "$1" 20
  [[ "$exit_code" == 0 ]] || fail "$2: exit code $exit_code after closing the player"
}

# Polls until the window's position and size (as one line: "Position: X,Y
# (screen: 0) Geometry: WxH") match the regular expression; prints that line
# either way.
wait_for_geometry() { # window regex [seconds]
  local deadline=$((SECONDS + ${3:-10})) geometry
  while :; do
    geometry="$(xdotool getwindowgeometry "$1" 2>/dev/null | tail -n +2 | tr -s ' \n' ' ')"
    if [[ "$geometry" =~ $2 ]] || ((SECONDS >= deadline)); then
      printf '%s\n' "$geometry"
      return 0
    fi
    sleep 0.1
  done
}

# True once a process (not necessarily our child) has ended; a zombie counts
# as ended.
process_gone() { # pid
  [[ ! -e "/proc/$1" ]] || [[ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" == Z ]]
}

wait_until_gone() { # pid seconds
  local deadline=$((SECONDS + $2))
  until process_gone "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Answers a message box with Return, as a user at the keyboard would. The
# box must then go away (its process may go on).
answer_box() { # window-id
  local window="$1" attempt
  for attempt in 1 2 3; do
    xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    xdotool key --clearmodifiers Return
    local deadline=$((SECONDS + 3))
    while ((SECONDS < deadline)); do
      xdotool getwindowname "$window" >/dev/null 2>&1 || return 0
      sleep 0.1
    done
  done
  fail "the box $window does not close on Return"
}

# The clipboard's text once it is not empty (owners may need a moment).
wait_for_clipboard() { # seconds
  local deadline=$((SECONDS + $1)) text
  while ((SECONDS < deadline)); do
    text="$(timeout 5 xclip -selection clipboard -o 2>/dev/null)"
    if [[ -n "$text" ]]; then
      printf '%s\n' "$text"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# The box's title and text, as its Ctrl+C copies them.
box_text() { # window
  for _ in 1 2 3; do
    xdotool windowfocus "$1" 2>/dev/null
    xdotool key --clearmodifiers ctrl+c
    wait_for_clipboard 3 && return 0
  done
  return 1
}

# True once something accepts TCP connections on address:port (10 s at most).
wait_for_listener() { # address port
  local tries=0
  until (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; do
    ((++tries > 100)) && return 1
    sleep 0.1
  done
}

# Whether a platform request log (mivora-server --log) holds a request
# matching a jq condition.
logged() { # log jq-condition
  jq -e -s "any(.[]; $2)" "$1" >/dev/null 2>&1
}

wait_for_logged() { # log jq-condition seconds
  local deadline=$((SECONDS + $3))
  until logged "$1" "$2"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# A command prefix: root without its exemption from file modes, so that a
# folder without write permission is unwritable for it too, as for any user.
# The command keeps its process (the prefix execs it).
held_to_file_modes=(setpriv --bounding-set -dac_override,-dac_read_search --)
