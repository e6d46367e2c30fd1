#!/usr/bin/env bash
# Memory over a long session, run inside tools/sandbox/run-in-sandbox.sh:
#   soak_bench.sh <build dir> [minutes]
# tavrin opens the soak lesson of the local Mivora server: lesson pages in the
# content frame that each load a picture and a sound and then follow their
# "next page" link, about one page every two seconds, for the given minutes
# (default 10). Every minute it prints the RSS and PSS summed over all of
# tavrin's processes (the sample with the median RSS of five taken a second
# apart) and the pages loaded in that minute; at the end, the RSS growth from
# the first minute to the last against the 5 % target.
set -euo pipefail
build=$(cd "$1" && pwd)
minutes=${2:-10}
[[ $minutes =~ ^[1-9][0-9]*$ ]] || { echo "soak_bench: minutes must be a positive number" >&2; exit 2; }
work=$(mktemp -d)
# shellcheck source=tools/bench/bench_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh"
trap 'stop_display; rm -rf "$work"' EXIT

start_display
fresh_profile
link=$("$mivora_server" mint --credential learner-1042 --link lesson-soak --server https://learn.mivora.example)
launch "$work/out" "$tavrin" "$link"
player=$launched_pid
wait_for_mark "$work/out" content-loaded "$player" 60 ||
  { cat "$work/out" >&2; echo "soak_bench: tavrin showed no content" >&2; exit 1; }

pages() { jq -r 'select(.path == "/soak/page.html") | .path' "$TAVRIN_MIVORA_LOG" | wc -l; }

# Memory moves with every page; the median of a few samples a second apart
# (ending on the minute) is steadier than one.
samples=5
sample_memory() {
  local i
  for ((i = 0; i < samples; i++)); do
    "$proc_usage" memory "$player"
    ((i == samples - 1)) || sleep 1
  done | sort -k2,2n | awk -v n="$samples" 'NR == int((n + 1) / 2)'
}

echo "== soak: tavrin navigating lesson pages with a picture and a sound each, $minutes minutes"
echo "   all processes of tavrin (UI process and every web/network process it started)"
start=$SECONDS
seen=$(pages)
: >"$work/rss"
for ((m = 1; m <= minutes; m++)); do
  wait_s=$((start + 60 * m - samples - SECONDS))
  ((wait_s <= 0)) || sleep "$wait_s"
  any_alive "$player" || { echo "soak_bench: tavrin has ended" >&2; exit 1; }
  read -r procs rss pss < <(sample_memory)
  total=$(pages)
  echo "$rss" >>"$work/rss"
  awk -v m="$m" -v p="$procs" -v r="$rss" -v s="$pss" -v n=$((total - seen)) 'BEGIN {
    printf "minute %2d: processes %d, RSS %.1f MiB, PSS %.1f MiB, pages loaded %d\n", m, p, r / 1024, s / 1024, n
  }'
  seen=$total
done
stop_tree "$player"

awk 'NR == 1 {first = $1} {last = $1; if ($1 > peak) peak = $1} END {
  growth = (last - first) * 100 / first
  printf "RSS growth after the first minute: %+.1f %% (minute 1 to the last; peak %+.1f %%)", growth, (peak - first) * 100 / first
  printf "; target under 5 %%: %s\n", growth < 5 ? "met" : "NOT met"
}' "$work/rss"
