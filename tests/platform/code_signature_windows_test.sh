#!/usr/bin/env bash
# Signs copies of the signature test program with the TEST code-signing
# certificates, spoils some, makes the TEST root trusted in a Wine prefix of
# the test's own (the other tests' prefixes keep their roots), then runs the
# program there.
#   code_signature_windows_test.sh PREFIX TRUST_TOOL.exe NO_VERSION.exe PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/../../tools/mivora/fixtures"
prefix=$1 trust_tool=$2 no_version=$3 program=$4
shift 4

work=$(mktemp -d)
export WINEPREFIX="$prefix" TAVRIN_WINE_PREFIX="$prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
stop_wine() { wineserver -k </dev/null >/dev/null 2>&1 || true; }
finish() {
  stop_wine
  rm -rf "$work"
}
trap finish EXIT

sign() { # certificate key input output
  osslsigncode sign -h sha256 -certs "$1" -key "$2" -in "$3" -out "$4" >/dev/null
}
cp "$program" "$work/unsigned.exe"
cp "$no_version" "$work/no-version.exe"
sign "$fixtures/codesign.crt" "$fixtures/codesign.key" "$program" "$work/publisher.exe"
sign "$fixtures/codesign-renewed.crt" "$fixtures/codesign.key" "$program" "$work/renewed.exe"
sign "$fixtures/codesign-other-key.crt" "$fixtures/codesign-other-key.key" "$program" \
  "$work/other-key.exe"
sign "$fixtures/codesign-other-root-signer.crt" "$fixtures/codesign.key" "$program" \
  "$work/other-root.exe"
# The untrusted root carried in the signature itself, as a forger would.
cat "$fixtures/codesign-other-root-signer.crt" "$fixtures/codesign-other-root.crt" \
  >"$work/other-root-chain.crt"
sign "$work/other-root-chain.crt" "$fixtures/codesign.key" "$program" "$work/other-root-carried.exe"
# The publisher's name and key under the trusted root, in a certificate for
# web servers, not for code.
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' \
  >"$work/server.ext"
openssl req -new -key "$fixtures/codesign.key" -subj "/O=Tavrin TEST/CN=Tavrin Test Publisher (TEST KEY)" \
  -out "$work/server.csr"
openssl x509 -req -in "$work/server.csr" -CA "$fixtures/codesign-root.crt" \
  -CAkey "$fixtures/codesign-root.key" -set_serial 0x5E5E -days 30 -sha256 \
  -extfile "$work/server.ext" -out "$work/server.crt" 2>/dev/null
sign "$work/server.crt" "$fixtures/codesign.key" "$program" "$work/server-certificate.exe"
# One byte of the code, not of the signature.
cp "$work/publisher.exe" "$work/altered.exe"
text_offset=$(x86_64-w64-mingw32-objdump -h "$program" | awk '$2 == ".text" { print $6 }')
offset=$((16#$text_offset + 64))
byte=$(od -An -tu1 -j "$offset" -N1 "$work/altered.exe" | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" |
  dd of="$work/altered.exe" bs=1 seek="$offset" conv=notrunc status=none
head -c $(($(stat -c %s "$work/publisher.exe") / 2)) "$work/publisher.exe" >"$work/truncated.exe"
printf 'MZ, but no program\n' >"$work/not-a-program.exe"
# What the test expects of the publisher's certificate.
openssl x509 -in "$fixtures/codesign.crt" -pubkey -noout | openssl pkey -pubin -outform DER \
  >"$work/codesign.spki"
openssl x509 -in "$fixtures/codesign.crt" -outform DER | sha256sum | cut -c1-64 | tr -d '\n' \
  >"$work/codesign.sha256"

mkdir -p "$prefix"
# A server an interrupted run left is stopped first.
stop_wine
wineserver -p </dev/null >/dev/null 2>&1
# Plain wineboot makes a missing prefix, and only starts an existing one.
wineboot </dev/null >/dev/null 2>&1
"$here/../../cmake/run-under-wine.sh" "$trust_tool" "Z:$fixtures/codesign-root.crt"
TAVRIN_SIGNED_FILES="$work" "$here/../../cmake/run-under-wine.sh" "$program" "$@"
