#!/usr/bin/env bash
# Start-up, memory and idle figures of tavrin against bare programs, run
# inside tools/sandbox/run-in-sandbox.sh:
#   launch_bench.sh <build dir> [rounds] [part...]
# Parts (all when none is named):
#   launch     launch to content for the PDF lesson and the framed HTML lesson:
#              tavrin with a minted link against a bare web view opening the
#              same content URL in a window of the same size, with the trace
#              of where the time goes
#   resources  memory of all processes 5 s after content, processor time of
#              all processes over the 20 s after content
#              ((rounds + 1) / 2 rounds: each run lasts 20 s)
#   dialogs    invalid link until the diagnostic dialog maps, against a bare
#              dialog; refused second start (a first tavrin shows the HTML
#              lesson) until its box maps, against a bare message box
#   many       a page with 400 sub-resources in the player's web host
#              (request policy on) and in a bare web view
# Each round runs tavrin and the bare program once (the order flips every
# round); every run is a fresh process tree with a fresh profile. Medians are
# printed with the spread (min-max). tools/bench/README.md says how each
# figure is taken.
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-5}
shift $(($# < 2 ? $# : 2))
parts=("$@")
[[ ${#parts[@]} -gt 0 ]] || parts=(launch resources dialogs many)
work=$(mktemp -d)
# shellcheck source=tools/bench/bench_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh"
trap 'stop_display; rm -rf "$work"' EXIT

fail() {
  echo "launch_bench: $*" >&2
  exit 1
}

[[ $rounds =~ ^[1-9][0-9]*$ ]] || fail "rounds must be a positive number, not '$rounds'"
start_display

link_pdf=$("$mivora_server" mint --credential learner-1042 --link lesson-pdf --server https://learn.mivora.example)
link_html=$("$mivora_server" mint --credential learner-1042 --link lesson-html --server https://learn.mivora.example)
declare -A link=([pdf]=$link_pdf [html]=$link_html)
declare -A url=([pdf]=https://learn.mivora.example/content/sample-lesson.pdf
  [html]=https://learn.mivora.example/content/lesson/index.html)
declare -A label=([pdf]="PDF lesson" [html]="HTML lesson (framed)")
many=https://learn.mivora.example/bench/many.html

# The program of a run: "tavrin" or "bare" for a lesson.
command_for() { # program lesson [--stay]
  if [[ $1 == tavrin ]]; then
    echo "$tavrin" "${link[$2]}"
  else
    echo "$page_bench" plain "${url[$2]}" --stay
  fi
}

# Milliseconds from the launch to a wall-clock moment; "-" when there was
# none (statistics skip it).
since_launch() {
  if [[ -z "$1" ]]; then
    echo -
  else
    awk -v t="$1" -v t0="$launched_ns" 'BEGIN {printf "%.1f\n", (t - t0) / 1e6}'
  fi
}

# When the platform received the first GET of a path since the log line given.
received_ns() { # path first-log-line
  tail -n "+$2" "$TAVRIN_MIVORA_LOG" |
    jq -r --arg p "$1" 'select(.method == "GET" and .path == $p) | .received_ns' | head -n1
}

log_lines() { echo $(($(wc -l <"$TAVRIN_MIVORA_LOG") + 1)); }

# How many requests the platform answered since the log line given before the
# first GET of a path: the program's own calls on the way to its content.
answers_before() { # path first-log-line
  tail -n "+$2" "$TAVRIN_MIVORA_LOG" |
    jq -s --arg p "$1" '(map(.method == "GET" and .path == $p) | index(true)) // length'
}

# Launches tavrin or the bare program on a lesson, with a fresh profile, and
# waits for its content; its output is in $work/out.
launch_until_content() { # program lesson
  fresh_profile
  # shellcheck disable=SC2046
  launch "$work/out" $(command_for "$1" "$2")
  wait_for_mark "$work/out" content-loaded "$launched_pid" 60 ||
    { cat "$work/out" >&2; fail "$1 showed no content for the $2 lesson"; }
}

# Empties the results files of a pair.
new_results() { # file...
  local file
  for file; do : >"$file"; done
}

# One launch until content; appends "engine-start content-GET content-loaded
# [start-up link-resolved engine-up answers]" (ms from launch; answers: the
# platform's answers before the content GET) to the results.
run_launch() { # program lesson results
  local out=$work/out first
  first=$(log_lines)
  launch_until_content "$1" "$2"
  stop_tree "$launched_pid"
  local get row path
  path="$(awk -F'https://[^/]*' '{print $2}' <<<"${url[$2]}")"
  get=$(received_ns "$path" "$first")
  row="$(since_launch "$(mark_ns "$out" engine-start)") $(since_launch "$get")"
  row+=" $(since_launch "$(mark_ns "$out" content-loaded)")"
  if [[ $1 == tavrin ]]; then
    row+=" $(since_launch "$(mark_ns "$out" startup)") $(since_launch "$(mark_ns "$out" link-resolved)")"
    row+=" $(since_launch "$(mark_ns "$out" engine-up)") $(answers_before "$path" "$first")"
  fi
  echo "$row" >>"$3"
}

# Runs a pair per round, the order flipping every round.
pairs() { # rounds function args...
  local n=$1 i
  shift
  for ((i = 0; i < n; i++)); do
    if ((i % 2 == 0)); then
      "$@" tavrin
      "$@" bare
    else
      "$@" bare
      "$@" tavrin
    fi
  done
}

# Per-pair ratios of column c, "median (min-max)".
ratio() { # tavrin-file bare-file column
  paste -d' ' <(awk -v c="$3" '{print $c}' "$1") <(awk -v c="$3" '{print $c}' "$2") |
    awk '$1 != "-" && $2 != "-" && $2 > 0 {print $1 / $2}' | stats | awk '{printf "%.2f (%.2f-%.2f)", $1, $2, $3}'
}

launch_one() { run_launch "$2" "$1" "$work/launch-$1-$2"; }

part_launch() {
  local lesson t b
  echo "== launch to content: $rounds alternated pairs, fresh profile each run"
  if [[ -n "${TAVRIN_MIVORA_ARGS:-}" ]]; then
    echo "   mivora-server started with: $TAVRIN_MIVORA_ARGS"
  fi
  echo "   ms from launch to load-finished of the content's main frame, median (min-max)"
  for lesson in pdf html; do
    t=$work/launch-$lesson-tavrin b=$work/launch-$lesson-bare
    new_results "$t" "$b"
    pairs "$rounds" launch_one "$lesson"
    printf '%-22s tavrin %s   bare web view %s   ratio %s\n' "${label[$lesson]}:" \
      "$(summary "$t" 3 %.0f)" "$(summary "$b" 3 %.0f)" "$(ratio "$t" "$b" 3)"
  done
  echo "   trace, medians in ms from launch (launch -> engine start -> platform receives"
  echo "   the content GET -> content loaded):"
  for lesson in pdf html; do
    t=$work/launch-$lesson-tavrin b=$work/launch-$lesson-bare
    awk -v l="${label[$lesson]}" -v s="$(median_of "$t" 4)" -v r="$(median_of "$t" 5)" \
      -v e="$(median_of "$t" 1)" -v u="$(median_of "$t" 6)" -v g="$(median_of "$t" 2)" \
      -v c="$(median_of "$t" 3)" -v be="$(median_of "$b" 1)" -v bg="$(median_of "$b" 2)" \
      -v bc="$(median_of "$b" 3)" 'BEGIN {
      printf "   %s\n", l
      printf "     tavrin: start-up done %.0f, link resolved %.0f, engine start %.0f, engine up %.0f,\n", s, r, e, u
      printf "             content GET %.0f, content loaded %.0f\n", g, c
      printf "     bare:   engine start %.0f, content GET %.0f, content loaded %.0f\n", be, bg, bc
      printf "     phases tavrin vs bare: launch->engine start %.0f vs %.0f; engine start->content GET %.0f vs %.0f;\n", e, be, g - e, bg - be
      printf "             content GET->loaded %.0f vs %.0f\n", c - g, bc - bg
    }'
  done
  # The floor: the bare program's time plus the delay of tavrin's own platform
  # answers before its content; the distance to it is what start-up adds.
  local delay
  delay="$(sed -n 's/.*--delay-ms \([0-9]*\).*/\1/p' <<<"${TAVRIN_MIVORA_ARGS:-}")"
  for lesson in pdf html; do
    t=$work/launch-$lesson-tavrin b=$work/launch-$lesson-bare
    awk -v l="${label[$lesson]}" -v n="$(median_of "$t" 7)" -v d="${delay:-0}" \
      -v c="$(median_of "$t" 3)" -v bc="$(median_of "$b" 3)" 'BEGIN {
      printf "   %s: %d platform answers before the content GET; floor %.0f ms (bare %.0f + %d x %d ms), tavrin %.0f, %.0f above it\n", l, n, bc + n * d, bc, n, d, c, c - (bc + n * d)
    }'
  done
}

# One run held for 20 s after content; appends "processes RSS-KiB PSS-KiB CPU-ms".
resources_one() { # lesson program
  launch_until_content "$2" "$1"
  "$proc_usage" idle "$launched_pid" 5000 20000 >>"$work/res-$1-$2"
  stop_tree "$launched_pid"
}

# A KiB column as "median (min-max)" in MiB.
mib() { # file column
  awk -v c="$2" '{print $c / 1024}' "$1" | stats | awk '{printf "%.0f (%.0f-%.0f)", $1, $2, $3}'
}

part_resources() {
  local n=$(((rounds + 1) / 2)) lesson t b
  echo "== memory and idle processor time: $n alternated pairs, all processes of each program"
  echo "   (UI process and every web/network process it started), median (min-max)"
  for lesson in pdf html; do
    t=$work/res-$lesson-tavrin b=$work/res-$lesson-bare
    new_results "$t" "$b"
    pairs "$n" resources_one "$lesson"
    echo "   ${label[$lesson]}"
    printf '     RSS at 5 s, MiB:  tavrin %s   bare %s   ratio %s\n' \
      "$(mib "$t" 2)" "$(mib "$b" 2)" "$(ratio "$t" "$b" 2)"
    printf '     PSS at 5 s, MiB:  tavrin %s   bare %s   ratio %s\n' \
      "$(mib "$t" 3)" "$(mib "$b" 3)" "$(ratio "$t" "$b" 3)"
    printf '     processes:        tavrin %s   bare %s\n' "$(summary "$t" 1 %.0f)" "$(summary "$b" 1 %.0f)"
    printf '     CPU over 20 s after content, ms: tavrin %s   bare %s   ratio %s\n' \
      "$(summary "$t" 4 %.0f)" "$(summary "$b" 4 %.0f)" "$(ratio "$t" "$b" 4)"
  done
}

# Invalid link until the diagnostic helper's window maps, or a bare dialog.
dialog_one() { # program
  fresh_profile
  local out=$work/out map
  if [[ $1 == tavrin ]]; then
    launch "$out" "$tavrin" "corvela:AAAAAAAA:BBBBBBBB:CCCCCCCC"
    map=$(wait_for_map "$launched_ns" tavrin-dialog - 60) || { cat "$out" >&2; fail "no diagnostic dialog"; }
  else
    launch "$out" "$page_bench" dialog
    map=$(wait_for_map "$launched_ns" tavrin-page-bench "$launched_pid" 60) || fail "no bare dialog"
  fi
  echo "$(since_launch "${map% *}") $(since_launch "$(mark_ns "$out" startup)")" >>"$work/dialog-$1"
  stop_tree "${map#* }"
  stop_tree "$launched_pid"
}

# A second start with the first still running until its box maps, or a bare box.
box_one() { # program
  local out=$work/out map
  if [[ $1 == tavrin ]]; then
    launch "$out" "$tavrin" "${link[html]}"
    map=$(wait_for_map "$launched_ns" tavrin "$launched_pid" 60) || { cat "$out" >&2; fail "no box"; }
  else
    launch "$out" "$page_bench" box
    map=$(wait_for_map "$launched_ns" tavrin-page-bench "$launched_pid" 60) || fail "no bare box"
  fi
  since_launch "${map% *}" >>"$work/box-$1"
  stop_tree "$launched_pid"
}

part_dialogs() {
  echo "== windows of refusals: $rounds alternated pairs, ms from launch until the window maps,"
  echo "   median (min-max)"
  new_results "$work/dialog-tavrin" "$work/dialog-bare"
  pairs "$rounds" dialog_one
  printf 'invalid link:  tavrin to its diagnostic dialog %s (start-up done at %s)\n' \
    "$(summary "$work/dialog-tavrin" 1 %.0f)" "$(summary "$work/dialog-tavrin" 2 %.0f)"
  printf '               bare dialog (700 x 580, web view) %s   ratio %s\n' \
    "$(summary "$work/dialog-bare" 1 %.0f)" "$(ratio "$work/dialog-tavrin" "$work/dialog-bare" 1)"

  # The first shows the HTML lesson: the PDF viewer would keep a processor
  # busy for seconds after its content loaded.
  fresh_profile
  launch "$work/first" "$tavrin" "${link[html]}"
  local first=$launched_pid
  wait_for_mark "$work/first" content-loaded "$first" 60 || fail "the first tavrin showed no content"
  new_results "$work/box-tavrin" "$work/box-bare"
  pairs "$rounds" box_one
  stop_tree "$first"
  printf 'second start:  tavrin to its box %s   bare GTK message box %s   ratio %s\n' \
    "$(summary "$work/box-tavrin" 1 %.0f)" "$(summary "$work/box-bare" 1 %.0f)" \
    "$(ratio "$work/box-tavrin" "$work/box-bare" 1)"
}

many_one() { # program
  fresh_profile
  local out=$work/out mode=plain
  [[ $1 == tavrin ]] && mode=host
  launch "$out" "$page_bench" "$mode" "$many" --stay
  wait_for_mark "$out" content-loaded "$launched_pid" 60 || { cat "$out" >&2; fail "no page"; }
  stop_tree "$launched_pid"
  since_launch "$(mark_ns "$out" content-loaded)" >>"$work/many-$1"
}

part_many() {
  new_results "$work/many-tavrin" "$work/many-bare"
  pairs "$rounds" many_one
  echo "== page with 400 sub-resources: $rounds alternated pairs, ms from launch, median (min-max)"
  printf "web host with request policy %s   bare web view %s   ratio %s\n" \
    "$(summary "$work/many-tavrin" 1 %.0f)" "$(summary "$work/many-bare" 1 %.0f)" \
    "$(ratio "$work/many-tavrin" "$work/many-bare" 1)"
}

for part in "${parts[@]}"; do
  case $part in
    launch | resources | dialogs | many) "part_$part" ;;
    *) fail "unknown part $part" ;;
  esac
done
