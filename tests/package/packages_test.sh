#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh. Makes the Debian package and
# the bundle from the build folder (tools/package/make-packages.sh, with the
# TEST key) and checks both:
# - the package: its control data (dependencies computed from the binaries),
#   its files under /usr (desktop entry for the scheme, icons at every size,
#   copyright), no path of the build machine in any file, a player that
#   works unpacked into a scratch root, and apt-get installing and removing
#   it on overlays of the system (apt_in_overlay.sh);
# - the bundle: one folder whose manifest signature verifies with the test
#   key (and with the openssl tool), a player that works from there and
#   registers the scheme for that folder at its first start, and a bundle
#   with one byte changed that fails verification.
#   packages_test.sh <source folder> <build folder>
source "$(dirname "$0")/../shell/shell_test_lib.sh"
source "$(dirname "$0")/package_test_lib.sh"

source_dir="$1" build="$2"
keys="$source_dir/tools/mivora/fixtures"
start_session
out="$session/out"
"$source_dir/tools/package/make-packages.sh" "$build" "$out" "$keys/update-test.key" \
  >"$session/make.log" 2>&1 || fail "make-packages.sh: $(cat "$session/make.log")"
deb="$out/tavrin_4.15.0_amd64.deb"
bundle="$out/tavrin-4.15.0-linux-x86_64.tar.gz"
[[ -f "$deb" && -f "$bundle" ]] || fail "missing artefacts: $(ls "$out")"

# --- The Debian package -------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package) $(field Version) $(field Architecture)" == "tavrin 4.15.0 amd64" ]] ||
  fail "control: $(dpkg-deb -f "$deb")"
depends="$(field Depends)"
depends_names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libcurl4 libcups2 libssl3 libc6 libstdc++6 xdg-utils; do
  grep -qxF "$library" <<<"$depends_names" || fail "Depends lacks $library: $depends"
done
# Every path in the package is under /usr, and the install layout is there.
dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./usr/' && fail "files outside /usr"
root="$session/root"
dpkg-deb -x "$deb" "$root" || fail "cannot unpack the package"
[[ "$(installed_files "$root/usr")" == "$expected_install" ]] ||
  fail "package files: $(installed_files "$root/usr")"
entry="$root/usr/share/applications/corvela.desktop"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'MimeType=x-scheme-handler/corvela;' "$entry" || fail "desktop entry: $(cat "$entry")"
grep -qx 'Exec=tavrin %u' "$entry" || fail "desktop entry: $(cat "$entry")"
for size in 16 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/tavrin.png"
  # The PNG header's width and height.
  [[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" == "$(printf '%08x%08x' "$size" "$size")" ]] ||
    fail "icon $icon is not ${size}x${size}"
done
grep -q '^Files: \*' "$root/usr/share/doc/tavrin/copyright" || fail "copyright file"
leaks="$(grep -rlF -e "$source_dir" -e "$build" "$root")"
[[ -z "$leaks" ]] || fail "build paths in: $leaks"
open_lesson "$root/usr/bin/tavrin" deb_lesson
unshare --mount bash "$(dirname "$0")/apt_in_overlay.sh" "$deb" "$session/overlay" \
  >"$session/apt.out" 2>&1 || fail "$(cat "$session/apt.out")"

# --- The bundle -------------------------------------------------------------------
[[ -z "$(tar -tzf "$bundle" | grep -v '^tavrin/')" ]] || fail "bundle entries outside tavrin/"
place="$session/برامج المتعلم"
mkdir -p "$place"
tar -C "$place" -xzf "$bundle" || fail "cannot unpack the bundle"
app="$place/tavrin"
tool="$build/tools/bundle/tavrin-bundle"
"$tool" verify "$app" --public-key "$keys/update-test.pub" >"$session/verify.out" 2>&1 ||
  fail "bundle does not verify: $(cat "$session/verify.out")"
openssl pkeyutl -verify -pubin -inkey "$keys/update-test.pub" -rawin \
  -in "$app/manifest.json" -sigfile "$app/manifest.sig" >/dev/null || fail "openssl refuses the signature"
[[ "$(jq -r '.name + " " + .version + " " + .launch' "$app/manifest.json")" == "tavrin 4.15.0 bin/tavrin" ]] ||
  fail "manifest: $(head -c 300 "$app/manifest.json")"
[[ "$(jq -r '.files | keys | .[]' "$app/manifest.json")" == "$expected_install" ]] ||
  fail "manifest files: $(jq -r '.files | keys | .[]' "$app/manifest.json")"

open_lesson "$app/bin/tavrin" bundle_lesson
registered="$XDG_DATA_HOME/applications/corvela.desktop"
grep -qxF "Exec=\"$app/bin/tavrin\" %u" "$registered" || fail "scheme registration: $(cat "$registered")"
[[ "$(xdg-mime query default x-scheme-handler/corvela)" == corvela.desktop ]] || fail "not the default handler"
# The registration writes nothing into the bundle: it still verifies.
"$tool" verify "$app" --public-key "$keys/update-test.pub" >/dev/null 2>&1 ||
  fail "the first start changed the bundle"

changed="$session/changed"
cp -a "$app" "$changed"
offset=$(( $(stat -c %s "$changed/lib/tavrin/tavrin-dialog") / 2 ))
byte="$(od -An -tu1 -j"$offset" -N1 "$changed/lib/tavrin/tavrin-dialog" | tr -d ' ')"
printf "$(printf '\\%03o' $(( byte ^ 1 )))" |
  dd of="$changed/lib/tavrin/tavrin-dialog" bs=1 seek="$offset" conv=notrunc status=none
if "$tool" verify "$changed" --public-key "$keys/update-test.pub" 2>"$session/changed.err"; then
  fail "a bundle with one changed byte verified"
fi
grep -q 'lib/tavrin/tavrin-dialog" does not match its hash' "$session/changed.err" ||
  fail "changed bundle: $(cat "$session/changed.err")"
echo "packages: passed"
