#!/usr/bin/env bash
# Makes the two installable forms of a built player:
#   tavrin_<version>_amd64.deb              the Debian package (cpack), under /usr
#   tavrin-<version>-linux-x86_64.tar.gz    the per-user bundle: one folder
#       "tavrin" with the install layout, its manifest and signature
# Usage: make-packages.sh <build folder> <output folder> <private key PEM>
# The private key signs the bundle's manifest; the player built in <build
# folder> must carry its public half to accept updates signed with it.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: make-packages.sh <build folder> <output folder> <private key PEM>" >&2
  exit 2
fi
build="$(realpath "$1")"
key="$(realpath "$3")"
mkdir -p "$2"
out="$(realpath "$2")"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
[ -n "$version" ] || { echo "make-packages.sh: $build is not a configured build folder" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tavrin-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The Debian package; its dependencies come from dpkg-shlibdeps.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb="tavrin_${version}_amd64.deb"
mv "$work/cpack/$deb" "$out/$deb"

# The bundle: the same layout in one folder, stripped, signed.
cmake --install "$build" --prefix "$work/stage/tavrin" --strip >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }
"$build/tools/bundle/tavrin-bundle" make "$work/stage/tavrin" --key "$key" \
  --name tavrin --version "$version" --launch bin/tavrin >/dev/null
bundle="tavrin-${version}-linux-x86_64.tar.gz"
tar -C "$work/stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$out/$bundle" tavrin

for file in "$deb" "$bundle"; do
  printf '%s\t%s bytes\n' "$out/$file" "$(stat -c %s "$out/$file")"
done
