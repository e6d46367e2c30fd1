#!/usr/bin/env bash
# Makes the files of the Windows updater tests from the built programs:
#   make_update_files.sh <install folder> <installer stand-in.exe> <out folder>
# <out>/installed/tavrin.exe    the player as installed: signed by the TEST
#                               publisher
# <out>/packages/               what the local platform serves under /updates/:
#   tavrin-4.16.0.exe           the player signed with the publisher's renewed
#                               certificate (same name, same key)
#   tavrin-other-root.exe       the publisher's name and key under a root no
#                               one trusts
#   tavrin-other-key.exe        the publisher's name with another key
#   tavrin-byte-changed.exe     tavrin-4.16.0.exe with one byte of its code
#                               changed after signing
#   tavrin-unsigned.exe         the player without a signature
#   tavrin-setup.exe            another program of the publisher (an
#                               installer, which notes that it ran)
set -euo pipefail
[[ $# -eq 3 ]] || { echo "usage: make_update_files.sh <install> <installer stand-in> <out>" >&2; exit 2; }
install=$1
standin=$2
out=$3
keys="$(cd "$(dirname "$0")/../../tools/mivora/fixtures" && pwd)"
rm -rf "$out"
mkdir -p "$out/installed" "$out/packages"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Without its debugging sections: the same program, a tenth of the size.
x86_64-w64-mingw32-strip -o "$work/tavrin.exe" "$install/tavrin.exe"
player="$work/tavrin.exe"

sign() { # in out certificate-chain key
  osslsigncode sign -h sha256 -n "Tavrin" -certs "$3" -key "$4" -in "$1" -out "$2" >/dev/null
}
sign "$player" "$out/installed/tavrin.exe" "$keys/codesign.crt" "$keys/codesign.key"
sign "$player" "$out/packages/tavrin-4.16.0.exe" "$keys/codesign-renewed.crt" \
  "$keys/codesign.key"
cat "$keys/codesign-other-root-signer.crt" "$keys/codesign-other-root.crt" >"$work/other-root.pem"
sign "$player" "$out/packages/tavrin-other-root.exe" "$work/other-root.pem" \
  "$keys/codesign.key"
sign "$player" "$out/packages/tavrin-other-key.exe" "$keys/codesign-other-key.crt" \
  "$keys/codesign-other-key.key"
cp "$player" "$out/packages/tavrin-unsigned.exe"
sign "$standin" "$out/packages/tavrin-setup.exe" "$keys/codesign.crt" "$keys/codesign.key"

# One byte of the code (4 KiB in, past the headers), flipped after signing.
cp "$out/packages/tavrin-4.16.0.exe" "$out/packages/tavrin-byte-changed.exe"
offset=4096
byte=$(xxd -s "$offset" -l 1 -p "$out/packages/tavrin-byte-changed.exe")
printf '%02x' $((0x$byte ^ 0xff)) | xxd -r -p |
  dd of="$out/packages/tavrin-byte-changed.exe" bs=1 seek="$offset" conv=notrunc status=none
