#!/usr/bin/env bash
# One case of the Windows updater tests in a sandbox of its own, its platform
# serving the files of make_update_files.sh and offering the case's download
# as a mandatory update:
#   updater_test.sh <case>
# Expects TAVRIN_UPDATE_FILES, TAVRIN_MIVORA_BIN and what updater_case.sh
# expects.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
name=$1
readonly base=https://downloads.mivora-cdn.example/updates
case "$name" in
  good | stale_backup | unsigned_installed | two_updaters | killed_between) url="$base/tavrin-4.16.0.exe" ;;
  retry_succeeds) url="$base/flaky/tavrin-4.16.0.exe" ;;
  truncated) url="$base/truncated/tavrin-4.16.0.exe" ;;
  exact_102400) url="$base/exact-102400/tavrin-4.16.0.exe" ;;
  other_root | other_key | byte_changed | unsigned) url="$base/tavrin-${name//_/-}.exe" ;;
  installer) url="$base/tavrin-setup.exe" ;;
  *) echo "updater_test.sh: unknown case $name" >&2; exit 2 ;;
esac
args="--updates-dir '$TAVRIN_UPDATE_FILES/packages'"
args+=" --version-answer '{\"version\":\"4.16.0\",\"is_required\":1,\"link\":\"$url\"}'"
# A slow download leaves time to start the second updater.
[[ "$name" == two_updaters ]] && args+=" --delay-ms 8000 --delay-prefix /updates/"
export TAVRIN_MIVORA_ARGS="$args"
unset TAVRIN_MIVORA_LOG
exec "$root/tools/sandbox/run-in-sandbox.sh" --mivora-bin "$TAVRIN_MIVORA_BIN" \
  "$here/with_display.sh" "$root/tools/sandbox/wine-in-sandbox.sh" --host \
  bash "$here/updater_case.sh" "$name" "$url"
