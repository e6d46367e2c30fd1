#!/usr/bin/env bash
# tavrin-bundle signs a folder so that the openssl tool agrees with the
# signature, and refuses a folder changed after signing.
#   bundle_tool_test.sh <tavrin-bundle> <fixtures folder>
set -euo pipefail
tool=$1 keys=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

folder="$work/tavrin bundle"
mkdir -p "$folder/bin" "$folder/share/لغة"
printf 'program' > "$folder/bin/tavrin"; chmod 0755 "$folder/bin/tavrin"
printf '{}' > "$folder/share/لغة/ar.json"; chmod 0644 "$folder/share/لغة/ar.json"

"$tool" make "$folder" --key "$keys/update-test.key" --name tavrin --version 4.15.0 \
  --launch bin/tavrin >/dev/null
openssl pkeyutl -verify -pubin -inkey "$keys/update-test.pub" -rawin \
  -in "$folder/manifest.json" -sigfile "$folder/manifest.sig" >/dev/null ||
  fail "openssl does not accept the signature"
[ "$(jq -r '.files["share/لغة/ar.json"].mode' "$folder/manifest.json")" = 0644 ] || fail "mode"
[ "$(jq -r '.files | length' "$folder/manifest.json")" = 2 ] || fail "file count"

"$tool" verify "$folder" --public-key "$keys/update-test.pub" | grep -q '^tavrin 4.15.0: 2 files verified$' ||
  fail "verify with the test key"
# The player's built-in key is the test key in this build.
"$tool" verify "$folder" >/dev/null || fail "verify with the built-in key"

printf 'programm' > "$folder/bin/tavrin"
if "$tool" verify "$folder" --public-key "$keys/update-test.pub" 2>"$work/err"; then
  fail "a changed file verified"
fi
grep -q 'bin/tavrin" does not match its hash' "$work/err" || fail "reason: $(cat "$work/err")"

# Wrong arguments and a key of the wrong kind.
set +e
"$tool" make "$folder" --key "$keys/update-test.key" 2>/dev/null; [ $? = 2 ] || fail "usage exit"
"$tool" make "$folder" --key "$keys/mivora.key" --name t --version 1 --launch bin/tavrin 2>/dev/null
[ $? = 1 ] || fail "an EC key signed"
echo "bundle tool: ok"
