#!/usr/bin/env bash
# Launch-to-content figures, run inside tools/sandbox/run-in-sandbox.sh:
#   launch_bench.sh <build dir> [rounds]
# 1. tavrin opened with a minted link to the PDF lesson, per phase (start-up,
#    link resolution, engine up, content loaded), against a minimal WebKitGTK
#    program that only opens the same content URL.
# 2. A page with 400 sub-resources in the player's web host (request policy
#    on) and in a bare web view (policy off).
# Every run is a fresh process with a fresh profile; medians are printed.
set -euo pipefail
build=$1
rounds=${2:-5}
platform=$build/tools/platform/tavrin-platform
page_bench=$build/tools/bench/tavrin-page-bench
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1
Xvfb :94 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X94 ]] && break; sleep 0.05; done
export DISPLAY=:94

fresh_profile() {
  rm -rf "$work/p" && mkdir -p "$work/p"/{home,data,config,run} && chmod 700 "$work/p/run"
  export HOME=$work/p/home XDG_DATA_HOME=$work/p/data XDG_CONFIG_HOME=$work/p/config
  export XDG_RUNTIME_DIR=$work/p/run
}

# Runs a command until it prints "bench-mark content-loaded"; leaves its
# marks, relative to the launch in ms, in $work/marks.
run_marked() {
  fresh_profile
  : >"$work/out"
  local t0
  t0=$(date +%s%N)
  TAVRIN_BENCH_TRACE=1 "$@" >"$work/out" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    grep -q '^bench-mark content-loaded' "$work/out" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  grep -q '^bench-mark content-loaded' "$work/out" || { echo "no content: $*" >&2; cat "$work/out" >&2; exit 1; }
  awk -v t0="$t0" '/^bench-mark/ {printf "%s %.1f\n", $2, ($3 - t0) / 1e6}' "$work/out" >"$work/marks"
}

mark() { awk -v m="$1" '$1 == m {print $2}' "$work/marks"; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

link=$("$platform" mint --credential learner-1042 --link lesson-pdf --server https://learn.mivora.example)
pdf=https://learn.mivora.example/content/sample-lesson.pdf
many=https://learn.mivora.example/bench/many.html

: >"$work/tavrin" ; : >"$work/minimal" ; : >"$work/on" ; : >"$work/off"
for _ in $(seq "$rounds"); do
  run_marked "$build/bin/tavrin" "$link"
  echo "$(mark startup) $(mark link-resolved) $(mark engine-up) $(mark content-loaded)" >>"$work/tavrin"
  run_marked "$page_bench" plain "$pdf"
  mark content-loaded >>"$work/minimal"
  run_marked "$page_bench" host "$many"
  mark content-loaded >>"$work/on"
  run_marked "$page_bench" plain "$many"
  mark content-loaded >>"$work/off"
done

col() { awk -v c="$1" '{print $c}' "$work/tavrin" | median; }
startup=$(col 1); resolved=$(col 2); engine=$(col 3); loaded=$(col 4)
minimal=$(median <"$work/minimal"); on=$(median <"$work/on"); off=$(median <"$work/off")
awk -v s="$startup" -v r="$resolved" -v e="$engine" -v l="$loaded" -v m="$minimal" \
    -v on="$on" -v off="$off" -v n="$rounds" 'BEGIN {
  printf "== launch to content (median of %d fresh launches, ms from launch)\n", n
  printf "tavrin: start-up %.0f, link resolution +%.0f, engine up +%.0f, content loaded +%.0f = %.0f\n",
         s, r - s, e - r, l - e, l
  printf "minimal WebKitGTK program, same content URL: %.0f\n", m
  printf "ratio tavrin / minimal: %.2f\n", l / m
  printf "== page with 400 sub-resources (median of %d, ms from launch)\n", n
  printf "web host with request policy: %.0f; bare web view: %.0f; ratio: %.2f\n", on, off, on / off
}'
