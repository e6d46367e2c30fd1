#!/usr/bin/env bash
# Runs a command in a private network and mount namespace in which every
# Mivora platform name resolves to a local mivora-server on 127.0.0.1:443
# that the system trusts.
#
#   tools/sandbox/run-in-sandbox.sh [--mivora-bin PATH] <command> [args...]
#
# The server binary is PATH of --mivora-bin, else $TAVRIN_MIVORA_BIN,
# else mivora-server found on $PATH.
#
# Inside the sandbox:
#   - only the loopback interface exists (it is up);
#   - /etc/hosts maps the platform names (and $TAVRIN_SANDBOX_HOSTS, blank
#     separated) to 127.0.0.1;
#   - /etc/ssl/certs/ca-certificates.crt is the system bundle plus the test
#     root and the interceptor's root from tools/mivora/fixtures;
#   - `mivora-server serve` listens on 127.0.0.1:443 with the extra flags of
#     $TAVRIN_MIVORA_ARGS (split like a command line, quotes allowed:
#     "--version-answer '{\"version\": \"4.16\"}'"; keep the port at 443),
#     and is stopped when the command ends;
#   - TAVRIN_MIVORA_LOG names its request log (one JSON line per request).
#     When set by the caller, that file is used (appended to); otherwise a
#     temporary one, removed afterwards.
#
# Exit code: the command's; 125 when the sandbox cannot be set up.
# Needs root, or unprivileged user namespaces (then it maps the user to root).
set -uo pipefail

script_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly script_dir
readonly fixtures="${TAVRIN_FIXTURES_DIR:-$script_dir/../mivora/fixtures}"
readonly mivora_names="learn.mivora.example mivora.example www.mivora.example api.mivora.example
  mivora-learn.example www.mivora-learn.example learn.mivora-learn.example
  mivora-cdn.example downloads.mivora-cdn.example files.unpinned.example"

fail() {
  echo "run-in-sandbox: $*" >&2
  exit 125
}

inside() {
  local work="$1"
  shift
  ip link set lo up || fail "cannot bring up loopback"
  # Resolvers that ask with AI_ADDRCONFIG (the web engine's) see no configured
  # address on a bare loopback: a second loopback address counts as one.
  ip addr add 127.0.0.2/8 dev lo 2>/dev/null || true

  {
    echo "127.0.0.1 localhost"
    echo "::1 localhost ip6-localhost ip6-loopback"
    # shellcheck disable=SC2086
    echo "127.0.0.1" $mivora_names ${TAVRIN_SANDBOX_HOSTS:-}
  } >"$work/hosts"
  mount --bind "$work/hosts" /etc/hosts || fail "cannot bind /etc/hosts"

  cat /etc/ssl/certs/ca-certificates.crt "$fixtures/root-ca.crt" "$fixtures/rogue-ca.crt" \
    >"$work/ca-certificates.crt" || fail "cannot build the CA bundle"
  mount --bind "$work/ca-certificates.crt" /etc/ssl/certs/ca-certificates.crt ||
    fail "cannot bind the CA bundle"

  local extra=()
  if [[ -n "${TAVRIN_MIVORA_ARGS:-}" ]]; then
    # xargs splits on blanks and honours quotes, without evaluating anything.
    mapfile -d '' -t extra < <(xargs printf '%s\0' <<<"$TAVRIN_MIVORA_ARGS") ||
      fail "cannot split TAVRIN_MIVORA_ARGS"
  fi
  "$TAVRIN_MIVORA_BIN" serve --address 127.0.0.1 --port 443 --fixtures "$fixtures" \
    --log "$TAVRIN_MIVORA_LOG" "${extra[@]}" &
  local server=$!
  trap 'kill -TERM "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
  trap 'exit 130' INT TERM

  local tries=0
  until (exec 3<>/dev/tcp/127.0.0.1/443) 2>/dev/null; do
    kill -0 "$server" 2>/dev/null || fail "mivora-server did not start"
    ((++tries > 300)) && fail "mivora-server does not accept connections"
    sleep 0.1
  done
  : >"$work/ready"

  "$@"
  local rc=$?
  kill -TERM "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  trap - EXIT
  exit "$rc"
}

if [[ "${1:-}" == "--sandbox-inside" ]]; then
  shift
  inside "$@"
fi

if [[ "${1:-}" == "--mivora-bin" ]]; then
  [[ $# -ge 2 ]] || fail "--mivora-bin needs a path"
  TAVRIN_MIVORA_BIN="$2"
  shift 2
fi
[[ $# -ge 1 ]] || fail "usage: run-in-sandbox.sh [--mivora-bin PATH] <command> [args...]"
TAVRIN_MIVORA_BIN="${TAVRIN_MIVORA_BIN:-$(command -v mivora-server)}"
[[ -x "$TAVRIN_MIVORA_BIN" ]] || fail "no mivora-server binary (set TAVRIN_MIVORA_BIN)"
TAVRIN_MIVORA_BIN="$(cd "$(dirname "$TAVRIN_MIVORA_BIN")" && pwd)/$(basename "$TAVRIN_MIVORA_BIN")"
[[ -f "$fixtures/root-ca.crt" ]] || fail "no fixtures in $fixtures"

work="$(mktemp -d "${TMPDIR:-/tmp}/tavrin-sandbox.XXXXXX")" || fail "cannot create a work folder"
trap 'rm -rf "$work"' EXIT
export TAVRIN_MIVORA_BIN
export TAVRIN_MIVORA_LOG="${TAVRIN_MIVORA_LOG:-$work/mivora-log.jsonl}"

if [[ "$(id -u)" == 0 ]]; then
  namespaces=(--net --mount)
else
  namespaces=(--user --map-root-user --net --mount)
fi
unshare "${namespaces[@]}" "$BASH" "${BASH_SOURCE[0]}" --sandbox-inside "$work" "$@"
rc=$?
# The inner side marks the moment the sandbox was ready; without the mark the
# failure was the sandbox's own, not the command's.
[[ -e "$work/ready" ]] || fail "the sandbox could not be set up (exit $rc)"
exit "$rc"
