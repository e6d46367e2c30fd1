#!/usr/bin/env bash
# Signs a Windows program or installer in place (Authenticode, SHA-256).
#   sign-code.sh FILE
# TAVRIN_CODESIGN_CERT names the publisher's certificate chain (PEM, the
# publisher's first) and TAVRIN_CODESIGN_KEY its private key (PEM). Without
# them the TEST publisher of tools/mivora/fixtures signs: good for the tests'
# machines, which trust its root, and for no one else's.
# Only options of osslsigncode 2.5 (Debian 12) are used.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: sign-code.sh FILE" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cert="${TAVRIN_CODESIGN_CERT:-}"
key="${TAVRIN_CODESIGN_KEY:-}"
if [ -z "$cert" ] && [ -z "$key" ]; then
  echo "sign-code.sh: TAVRIN_CODESIGN_CERT and TAVRIN_CODESIGN_KEY are not set:" \
    "signing $(basename "$1") with the TEST publisher (not for release)" >&2
  cert="$here/../../mivora/fixtures/codesign.crt"
  key="$here/../../mivora/fixtures/codesign.key"
elif [ -z "$cert" ] || [ -z "$key" ]; then
  echo "sign-code.sh: set both TAVRIN_CODESIGN_CERT and TAVRIN_CODESIGN_KEY, or neither" >&2
  exit 2
fi

# osslsigncode writes a new file (that must not exist yet); it replaces the
# original only when whole.
work="$(mktemp -d "$(dirname "$1")/.signing.XXXXXX")"
trap 'rm -rf "$work"' EXIT
signed="$work/$(basename "$1")"
log="$(osslsigncode sign -h sha256 -certs "$cert" -key "$key" \
  -n "Tavrin" -i "https://learn.mivora.example/" \
  -in "$1" -out "$signed" 2>&1)" || {
  printf '%s\n' "$log" >&2
  echo "sign-code.sh: could not sign $1" >&2
  exit 1
}
chmod --reference="$1" "$signed"
mv -f "$signed" "$1"
