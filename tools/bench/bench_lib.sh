# shellcheck shell=bash disable=SC2034,SC2154
# Shared by the benchmark scripts (sourced, not run). They run inside
# tools/sandbox/run-in-sandbox.sh and set $build (build folder) and $work (a
# scratch folder they remove) before calling anything here.

mivora_server=$build/tools/mivora/mivora-server
tavrin=$build/bin/tavrin
page_bench=$build/tools/bench/tavrin-page-bench
proc_usage=$build/tools/bench/tavrin-proc-usage
map_watch=$build/tools/bench/tavrin-map-watch

now_ns() { echo "${EPOCHREALTIME/./}000"; }

# A virtual display of its own, with a watcher that notes every window mapped
# on it in $work/maps.
# The server picks a free display number, so benchmarks and tests running
# at the same time do not collide.
start_display() {
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.05; done
  [[ -s "$work/display" ]] || { echo "bench: no virtual display" >&2; return 1; }
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  : >"$work/maps"
  "$map_watch" >>"$work/maps" &
  map_watch_pid=$!
  for _ in $(seq 100); do grep -q '^ready' "$work/maps" && break; sleep 0.05; done
}

stop_display() {
  kill "${map_watch_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
  wait "${map_watch_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
}

fresh_profile() {
  rm -rf "$work/p" && mkdir -p "$work/p"/{home,data,config,run} && chmod 700 "$work/p/run"
  export HOME=$work/p/home XDG_DATA_HOME=$work/p/data XDG_CONFIG_HOME=$work/p/config
  export XDG_RUNTIME_DIR=$work/p/run
}

# Starts a command with the phase marks on, its output in the given file.
# Sets launched_pid and launched_ns (wall clock just before the start).
launch() { # output-file command...
  local out=$1
  shift
  : >"$out"
  launched_ns=$(now_ns)
  TAVRIN_BENCH_TRACE=1 "$@" >"$out" 2>&1 &
  launched_pid=$!
}

# Waits until the output holds the mark; false after the time-out (seconds)
# or when the process has ended without it.
wait_for_mark() { # output-file mark pid seconds
  local tries=$(($4 * 20))
  for _ in $(seq "$tries"); do
    grep -q "^bench-mark $2 " "$1" && return 0
    kill -0 "$3" 2>/dev/null || { grep -q "^bench-mark $2 " "$1"; return; }
    sleep 0.05
  done
  return 1
}

# Wall-clock ns of a mark in an output file.
mark_ns() { # output-file mark
  awk -v m="$2" '$1 == "bench-mark" && $2 == m {print $3; exit}' "$1"
}

# The first window mapped since a moment, by class instance (and process id,
# unless "-"): prints "<ns> <pid>" once it is there; false after the time-out.
wait_for_map() { # since-ns instance pid seconds
  local tries=$(($4 * 20)) line
  for _ in $(seq "$tries"); do
    line=$(awk -v t="$1" -v i="$2" -v p="$3" \
      '$1 == "map" && $2 >= t && $4 == i && (p == "-" || $3 == p) {print $2, $3; exit}' "$work/maps")
    [[ -n "$line" ]] && { echo "$line"; return 0; }
    sleep 0.05
  done
  return 1
}

# Whether any of the processes still runs (a zombie has ended).
any_alive() { # pid...
  local pid stat
  for pid; do
    read -r stat 2>/dev/null <"/proc/$pid/stat" || continue
    stat=${stat##*) }
    [[ ${stat:0:1} == Z ]] || return 0
  done
  return 1
}

# Ends a process and every process it started: all are asked to stop at
# once, and those still there after a few seconds are killed.
stop_tree() { # pid
  local pids pid
  pids=$("$proc_usage" tree "$1" | tr '\n' ' ')
  if [[ -n "$pids" ]]; then
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    for _ in $(seq 60); do
      # shellcheck disable=SC2086
      any_alive $pids || break
      sleep 0.05
    done
  fi
  for pid in $pids; do
    any_alive "$pid" && kill -KILL "$pid" 2>/dev/null
  done
  wait "$1" 2>/dev/null || true
}

# "median min max" of the numbers on standard input; other lines are skipped.
stats() {
  grep -E '^-?[0-9]+(\.[0-9]*)?(e[-+]?[0-9]+)?$' | sort -g | awk '{v[NR] = $1} END {
    if (NR == 0) { print "nan nan nan"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR]
  }' || true
}

# A column of a results file as "median (min-max)" with a format.
summary() { # file column printf-format
  awk -v c="$2" '{print $c}' "$1" | stats |
    awk -v f="$3" '{printf f " (" f "-" f ")", $1, $2, $3}'
}

median_of() { # file column
  awk -v c="$2" '{print $c}' "$1" | stats | awk '{print $1}'
}
