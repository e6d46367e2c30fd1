#!/usr/bin/env bash
# Runs a Windows program under Wine inside the sandbox of run-in-sandbox.sh,
# beside extra local Mivora servers that a table names:
#
#   tools/sandbox/run-in-sandbox.sh --mivora-bin PATH \
#     tools/sandbox/wine-in-sandbox.sh --servers TABLE PROGRAM.exe [ARGS...]
#   ... wine-in-sandbox.sh [--servers TABLE] --host COMMAND [ARGS...]
#
# With --host, COMMAND runs on this machine with WINEPREFIX and the Wine
# server set up, to start Windows programs of its own (a test script that
# drives several). A DISPLAY set by the caller is where their windows go.
#
# Wine opens sockets in its server process, so the program reaches the
# sandbox's network only through a Wine server started in the sandbox: this
# one gets a private server folder (a Wine server outside is never used) and
# the prefix $TAVRIN_WINE_PREFIX, made on first use. The prefix must not be
# used by a Wine server outside at the same time. Wine's trusted roots come
# from the sandbox's CA bundle, which trusts the test roots.
#
# TABLE: one server a line: a name, a port, then options of
# `mivora-server serve`, in which {fixtures} stands for the certificate folder
# and {work} for a folder of this run holding untrusted.crt and untrusted.key,
# a self-signed certificate for the platform's names that nothing trusts.
# Server NAME logs to $TAVRIN_SANDBOX_SERVER_LOGS/NAME.jsonl.
#
# Exit code: the program's; 125 when the set-up fails.
set -uo pipefail

script_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly fixtures="${TAVRIN_FIXTURES_DIR:-$script_dir/../mivora/fixtures}"

fail() {
  echo "wine-in-sandbox: $*" >&2
  exit 125
}

usage="usage: wine-in-sandbox.sh [--servers TABLE] (PROGRAM.exe | --host COMMAND) [ARGS...]"
table=/dev/null
if [[ "${1:-}" == "--servers" ]]; then
  [[ $# -ge 3 ]] || fail "$usage"
  table="$2"
  shift 2
fi
host_command=0
if [[ "${1:-}" == "--host" ]]; then
  host_command=1
  shift
fi
[[ $# -ge 1 ]] || fail "$usage"
[[ -n "${TAVRIN_MIVORA_BIN:-}" ]] || fail "run me inside tools/sandbox/run-in-sandbox.sh"
[[ -n "${TAVRIN_WINE_PREFIX:-}" ]] || fail "TAVRIN_WINE_PREFIX is not set"

work="$(mktemp -d "${TMPDIR:-/tmp}/wine-in-sandbox.XXXXXX")" || fail "cannot create a work folder"
servers=()
stop_all() {
  for pid in "${servers[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null; done
  WINEPREFIX="$TAVRIN_WINE_PREFIX" wineserver -k </dev/null >/dev/null 2>&1
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Wine finds its server through this folder: a private one here. Made as Wine
# makes it when missing (Wine outside refuses one others may enter).
wine_dir="/tmp/.wine-$(id -u)"
{ [[ -d "$wine_dir" ]] || mkdir -m 700 "$wine_dir"; } && mount -t tmpfs -o mode=700 tmpfs "$wine_dir" ||
  fail "cannot give Wine a server folder of its own"
export WINEPREFIX="$TAVRIN_WINE_PREFIX" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# Output nowhere: Wine's server and services outlive the commands that start them.
# Plain wineboot: -i on a prefix that exists starts the service manager twice,
# and every window then waits for the RPC service.
wineserver -p </dev/null >/dev/null 2>&1 && wineboot </dev/null >/dev/null 2>&1 ||
  fail "Wine could not start in $WINEPREFIX"
# A new prefix says it is Windows 7; the player needs 10 or later.
wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f </dev/null >/dev/null 2>&1 ||
  fail "cannot make $WINEPREFIX a Windows 10"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/CN=learn.mivora.example (UNTRUSTED TEST KEY)" \
  -addext "subjectAltName=DNS:mivora.example,DNS:*.mivora.example,DNS:mivora-learn.example,DNS:*.mivora-learn.example" \
  -keyout "$work/untrusted.key" -out "$work/untrusted.crt" >/dev/null 2>&1 ||
  fail "cannot make the untrusted certificate"

export TAVRIN_SANDBOX_SERVER_LOGS="$work/logs"
mkdir -p "$TAVRIN_SANDBOX_SERVER_LOGS"
while read -r name port options; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  options="${options//\{fixtures\}/$fixtures}"
  options="${options//\{work\}/$work}"
  read -r -a extra <<<"$options"
  "$TAVRIN_MIVORA_BIN" serve --address 127.0.0.1 --port "$port" --fixtures "$fixtures" \
    --log "$TAVRIN_SANDBOX_SERVER_LOGS/$name.jsonl" "${extra[@]}" >"$work/$name.out" 2>&1 &
  servers+=($!)
  tries=0
  until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    kill -0 "${servers[-1]}" 2>/dev/null || fail "server $name did not start: $(cat "$work/$name.out")"
    ((++tries > 300)) && fail "server $name does not accept connections"
    sleep 0.05
  done
done <"$table" || fail "cannot read $table"

if ((host_command)); then
  "$@" </dev/null
else
  wine "$@" </dev/null
fi
