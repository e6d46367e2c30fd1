#!/usr/bin/env bash
# The updater's fault-injection cases, each in a sandbox of its own (its own
# Mivora server, display and installed player), run side by side: most of their
# time is the updater's fixed waits.
#   updater_test.sh [case...]      (all cases when none is named)
# Needs TAVRIN_BUILD_DIR, TAVRIN_BUNDLE_BIN, TAVRIN_MIVORA_BIN and the tools
# of the shell tests (Xvfb, xdotool), jq and strace.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
keys="$root/tools/mivora/fixtures"
work="$(mktemp -d "${TMPDIR:-/tmp}/tavrin-updater-test.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT

"$here/make_update_packages.sh" "$TAVRIN_BUILD_DIR" "$TAVRIN_BUNDLE_BIN" "$keys" "$work/fixtures" \
  2>/dev/null || { echo "FAIL: cannot make the update packages" >&2; exit 1; }

readonly base=https://downloads.mivora-cdn.example/updates
readonly good=tavrin-4.16.0-linux-x86_64.tar.gz
# The download each case's platform offers.
url_of() {
  case "$1" in
    good | not_writable_browser | not_writable_swap | player_keeps_running | stale_backup | \
      unsigned_installed | two_updaters | killed_*) echo "$base/$good" ;;
    awkward_path) echo "$base/redirect/$good" ;;
    retry_succeeds) echo "$base/flaky/$good" ;;
    fails_twice) echo "$base/unavailable/$good" ;;
    truncated) echo "$base/truncated/$good" ;;
    exact_102400) echo "$base/exact-102400/$good" ;;
    bad_signature) echo "$base/tavrin-bad-signature.tar.gz" ;;
    other_key) echo "$base/tavrin-other-key.tar.gz" ;;
    installer) echo "$base/tavrin-setup-1.0.0.tar.gz" ;;
    plain_http) echo "http://downloads.mivora-cdn.example/updates/$good" ;;
    *) echo "$base/unknown" ;;
  esac
}

cases=("$@")
if ((${#cases[@]} == 0)); then
  # The longest first: they wait through the updater's 15 attempts.
  cases=(player_keeps_running killed_3 stale_backup not_writable_swap two_updaters
    good awkward_path retry_succeeds bad_signature other_key unsigned_installed truncated
    exact_102400 fails_twice installer plain_http not_writable_browser killed_1 killed_2)
fi
# Cases at once: enough to overlap their waits, few enough that the players
# and servers starting together do not starve one another.
readonly max_running=${TAVRIN_UPDATER_CASES_AT_ONCE:-8}

export TAVRIN_SHELL_TEST_LIB="$root/tests/shell/shell_test_lib.sh"
export TAVRIN_UPDATE_FIXTURES="$work/fixtures"
export TAVRIN_TEST_KEYS="$keys"
unset TAVRIN_MIVORA_LOG https_proxy HTTPS_PROXY http_proxy HTTP_PROXY all_proxy ALL_PROXY
started=$SECONDS
for name in "${cases[@]}"; do
  while (($(jobs -rp | wc -l) >= max_running)); do wait -n; done
  url=$(url_of "$name")
  args="--updates-dir '$work/fixtures/packages'"
  args+=" --version-answer '{\"version\":\"4.16.0\",\"is_required\":1,\"link\":\"$url\"}'"
  # A slow answer leaves time to attach to the updater before it renames,
  # or to start a second one while the first downloads.
  [[ "$name" == killed_* ]] && args+=" --delay-ms 2000 --delay-prefix /updates/"
  [[ "$name" == two_updaters ]] && args+=" --delay-ms 10000 --delay-prefix /updates/"
  (
    case_start=$SECONDS
    TAVRIN_MIVORA_ARGS="$args" "$root/tools/sandbox/run-in-sandbox.sh" \
      bash "$here/updater_case.sh" "$name" "$url" >"$work/$name.log" 2>&1
    echo "$? $((SECONDS - case_start))" >"$work/$name.result"
  ) &
done
wait

failed=()
for i in "${!cases[@]}"; do
  read -r rc seconds 2>/dev/null <"$work/${cases[$i]}.result" || rc=1
  seconds="${seconds:-?} s"
  if ((rc == 0)); then
    echo "${cases[$i]}: passed ($seconds)"
  else
    failed+=("${cases[$i]}")
    echo "${cases[$i]}: FAILED (exit $rc, $seconds)"
    grep -v '^mivora-server:' "$work/${cases[$i]}.log" | sed 's/^/    /'
  fi
done
echo "updater cases: ${#cases[@]} in $((SECONDS - started)) s, ${#failed[@]} failed"
((${#failed[@]} == 0))
