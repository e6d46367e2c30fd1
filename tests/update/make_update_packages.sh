#!/usr/bin/env bash
# Builds what the updater tests install and serve:
#   make_update_packages.sh <build dir> <tavrin-bundle> <fixtures folder> <out>
# <out>/installed/  the installed player, 4.15.0, signed with the test key
# <out>/packages/   served by mivora-server --updates-dir:
#   tavrin-4.16.0-linux-x86_64.tar.gz  the newer player, signed with the test key
#   tavrin-other-key.tar.gz            the same, signed with a key no build trusts
#   tavrin-bad-signature.tar.gz        the same, one byte of its signature changed
#   tavrin-unsigned.tar.gz             the same without its signature
#   tavrin-setup-1.0.0.tar.gz          an installer package (another product)
set -euo pipefail
build=$1 bundle_tool=$2 keys=$3 out=$4
rm -rf "$out"
mkdir -p "$out/packages"
packages=$out/packages

cmake --install "$build" --prefix "$out/stage" --strip >/dev/null

# A bundle folder <out>/<dir>/<top>, signed, and its tarball under packages/.
make_bundle() { # dir top name version launch key tarball
  local dir=$out/$1 top=$2
  "$bundle_tool" make "$dir/$top" --key "$6" --name "$3" --version "$4" --launch "$5" >/dev/null
  [[ -z "$7" ]] || tar -C "$dir" --sort=name --owner=0 --group=0 --numeric-owner -czf "$packages/$7" "$top"
}

cp -a "$out/stage" "$out/installed"
make_bundle installed . tavrin 4.15.0 bin/tavrin "$keys/update-test.key" ""

mkdir -p "$out/new"
cp -a "$out/stage" "$out/new/tavrin"
echo "4.16.0" >"$out/new/tavrin/release.txt"
make_bundle new tavrin tavrin 4.16.0 bin/tavrin "$keys/update-test.key" \
  tavrin-4.16.0-linux-x86_64.tar.gz

make_bundle new tavrin tavrin 4.16.0 bin/tavrin "$keys/update-other.key" \
  tavrin-other-key.tar.gz

make_bundle new tavrin tavrin 4.16.0 bin/tavrin "$keys/update-test.key" ""
signature="$out/new/tavrin/manifest.sig"
printf '%02x' $((0x$(xxd -p -s 10 -l 1 "$signature") ^ 1)) | xxd -r -p |
  dd of="$signature" bs=1 seek=10 conv=notrunc status=none
tar -C "$out/new" -czf "$packages/tavrin-bad-signature.tar.gz" tavrin

rm "$signature"
tar -C "$out/new" -czf "$packages/tavrin-unsigned.tar.gz" tavrin

# The installer records that it ran; its payload keeps the package above the
# smallest size a download must exceed.
setup=$out/setup/tavrin-setup-1.0.0
mkdir -p "$setup/bin"
cat >"$setup/bin/tavrin-setup" <<'SETUP'
#!/bin/sh
echo "$$ $0" >"$HOME/installer-ran"
SETUP
chmod 0755 "$setup/bin/tavrin-setup"
head -c 262144 /dev/urandom >"$setup/payload.bin"
make_bundle setup tavrin-setup-1.0.0 tavrin-setup 1.0.0 bin/tavrin-setup "$keys/update-test.key" \
  tavrin-setup-1.0.0.tar.gz

rm -rf "$out/stage" "$out/new" "$out/setup"
ls -l "$packages" >&2
