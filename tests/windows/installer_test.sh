#!/usr/bin/env bash
# The per-user installer of the Windows player.
#   installer_test.sh make BUILD OUT     installs the Windows build, stripped, into OUT/stage
#                                        and packs it into OUT/tavrin-test-setup.exe,
#                                        signed by the TEST publisher, and an earlier
#                                        version with one more file into
#                                        OUT/tavrin-earlier-setup.exe
#   installer_test.sh CASE OUT           under tools/sandbox/wine-in-sandbox.sh
#                                        --host, in the test's own Wine prefix:
#     install-uninstall   silent install, everything in place and signed, then
#                         silent uninstall leaves nothing behind
#     other-registration  the uninstaller leaves the links to a player that
#                         registered itself from elsewhere since
#     upgrade             installed over an earlier version, nothing of it is
#                         left that the current one does not ship
#     tampered            an installer with one byte of its data changed
#                         refuses to run and installs nothing
# TAVRIN_VERSION_PROBE names installer_version_probe.exe.
source "$(dirname "$0")/windows_test_lib.sh"

here="$(cd "$(dirname "$0")" && pwd)"
sources="$(cd "$here/../.." && pwd)"
case_name="${1:-}"
out="${3:-${2:-}}"
[[ -n "$out" ]] || fail "usage: installer_test.sh make BUILD OUT | CASE OUT"

if [[ "$case_name" == make ]]; then
  build="$2"
  # The tests trust the TEST publisher's root only.
  unset TAVRIN_CODESIGN_CERT TAVRIN_CODESIGN_KEY
  rm -rf "$out" && mkdir -p "$out" || fail "cannot make $out"
  cmake --install "$build" --prefix "$out/stage" --strip >"$out/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$out/install.log")"
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
  "$sources/tools/package/windows/make-installer.sh" "$out/stage/Tavrin" \
    "$out/tavrin-test-setup.exe" "$version" 2>"$out/make.log" ||
    fail "make-installer.sh: $(cat "$out/make.log")"
  # An earlier version: one more file, which the current one no longer ships.
  cp -r "$out/stage/Tavrin" "$out/earlier" && echo retired >"$out/earlier/share/tavrin/retired.txt" ||
    fail "cannot make the earlier version's tree"
  "$sources/tools/package/windows/make-installer.sh" "$out/earlier" \
    "$out/tavrin-earlier-setup.exe" "$version" 2>"$out/make.log" ||
    fail "make-installer.sh: $(cat "$out/make.log")"
  exit 0
fi

start_private_home
setup="$out/tavrin-test-setup.exe"
tree="$out/stage/Tavrin"
[[ -f "$setup" ]] || fail "no installer: $setup"

# A folder of the Windows user, as a path of this machine, inside the prefix.
user_folder() { # variable name
  local folder path
  folder="$(wine cmd /c "echo %$1%" </dev/null 2>/dev/null | tr -d '\r')"
  path="$(winepath -u "$folder" 2>/dev/null)"
  [[ "$folder" == [A-Z]:\\* && "$path" == "$WINEPREFIX"/* ]] || fail "no folder %$1%: \"$folder\""
  printf '%s' "$path"
}
install_dir="$(user_folder LOCALAPPDATA)/Programs/Tavrin" || exit 1
install_dir_windows="$(winepath -w "$install_dir" 2>/dev/null)"
shortcut="$(user_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Tavrin.lnk" || exit 1
scheme_key='HKCU\Software\Classes\corvela'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin'
[[ -n "$install_dir_windows" ]] || fail "no Windows path for $install_dir"

# A registry value as TYPE<tab>DATA; fails when the value is missing. An
# empty NAME is the key's default value.
reg_value() { # key name
  local -a which=(/ve)
  [[ -n "$2" ]] && which=(/v "$2")
  wine reg query "$1" "${which[@]}" </dev/null 2>/dev/null | tr -d '\r' |
    sed -En 's/^    .*    (REG_[A-Z_]+)( {4}|$)/\1\t/p' | grep .
}
reg_key_exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }

# What an earlier run may have left in the prefix.
rm -rf "$install_dir" "$shortcut"
wine reg delete "$scheme_key" /f </dev/null >/dev/null 2>&1
wine reg delete "$uninstall_key" /f </dev/null >/dev/null 2>&1

run_setup() { # installer
  wine "$1" /S </dev/null >"$session/setup.out" 2>&1
}
# As the list of programs runs it: the uninstaller hands over to a copy of
# itself in the temporary folder, which can remove the original, and
# returns at once; the folder goes last.
run_uninstaller() {
  wine "$install_dir/Uninstall.exe" /S </dev/null >"$session/uninstall.out" 2>&1 ||
    fail "Uninstall.exe /S: exit code $?: $(cat "$session/uninstall.out")"
  local tries=0
  while [[ -e "$install_dir" ]]; do
    ((++tries > 600)) && fail "the uninstaller left: $(find "$install_dir")"
    sleep 0.1
  done
}

expect_installed() {
  # The whole install tree, as built, and the uninstaller.
  diff -r --exclude=Uninstall.exe "$tree" "$install_dir" >"$session/diff" ||
    fail "installed files differ: $(cat "$session/diff")"
  [[ -f "$install_dir/Uninstall.exe" ]] || fail "no uninstaller"
  [[ -f "$shortcut" ]] || fail "no Start-menu shortcut"

  local program="$install_dir_windows\\tavrin.exe" uninstaller="$install_dir_windows\\Uninstall.exe"
  local expected="$scheme_key||REG_SZ	Mivora Desktop Player
$scheme_key|URL Protocol|REG_SZ	
$scheme_key\\DefaultIcon||REG_SZ	$program,1
$scheme_key\\shell\\open\\command||REG_SZ	\"$program\" \"%1\"
$uninstall_key|DisplayName|REG_SZ	Tavrin
$uninstall_key|DisplayVersion|REG_SZ	4.15.0
$uninstall_key|Publisher|REG_SZ	Mivora Learning
$uninstall_key|DisplayIcon|REG_SZ	$program,0
$uninstall_key|InstallLocation|REG_SZ	$install_dir_windows
$uninstall_key|UninstallString|REG_SZ	\"$uninstaller\"
$uninstall_key|QuietUninstallString|REG_SZ	\"$uninstaller\" /S
$uninstall_key|NoModify|REG_DWORD	0x1
$uninstall_key|NoRepair|REG_DWORD	0x1"
  local key name data actual
  while IFS='|' read -r key name data; do
    actual="$(reg_value "$key" "$name")" || fail "no value \"$name\" in $key"
    [[ "$actual" == "$data" ]] || fail "$key \"$name\": \"$actual\", expected \"$data\""
  done <<<"$expected"
  actual="$(reg_value "$uninstall_key" EstimatedSize)" || fail "no EstimatedSize"
  [[ "$actual" =~ ^REG_DWORD$'\t'0x[0-9a-f]+$ && "$actual" != *0x0 ]] ||
    fail "EstimatedSize: $actual"

  # Every program, the installer and the uninstaller carry the publisher's
  # signature, under the TEST root.
  local file
  while IFS= read -r -d '' file; do
    osslsigncode verify -CAfile "$sources/tools/mivora/fixtures/codesign-root.crt" -in "$file" \
      >"$session/verify.out" 2>&1 || fail "$file is not signed: $(cat "$session/verify.out")"
  done < <(find "$setup" "$install_dir" -iname '*.exe' -print0)

  # The updater tells an installer from a new program by its original name.
  local versions
  versions="$(wine "$TAVRIN_VERSION_PROBE" "$(winepath -w "$setup")" "$program" \
    "$install_dir_windows\\tavrin-dialog.exe" </dev/null 2>/dev/null | tr -d '\r')" ||
    fail "version resources: $versions"
  [[ "$versions" == "tavrin-setup.exe	4.15.0.0	4.15.0.0	Tavrin	Mivora Desktop Player setup
tavrin.exe	4.15.0.0	4.15.0.0	Tavrin	Mivora Desktop Player
tavrin-dialog.exe	4.15.0.0	4.15.0.0	Tavrin	Mivora Desktop Player code dialog" ]] ||
    fail "version resources: $versions"
}

expect_nothing_installed() {
  [[ ! -e "$install_dir" ]] || fail "left behind: $(find "$install_dir")"
  [[ ! -e "$shortcut" ]] || fail "the Start-menu shortcut is left"
  ! reg_key_exists "$uninstall_key" || fail "the uninstall entry is left"
}

case "$case_name" in
install-uninstall)
  run_setup "$setup" || fail "setup /S: exit code $?: $(cat "$session/setup.out")"
  expect_installed
  run_uninstaller
  expect_nothing_installed
  ! reg_key_exists "$scheme_key" || fail "the corvela: registration is left"
  ;;
other-registration)
  run_setup "$setup" || fail "setup /S: exit code $?"
  other='"C:\Other Place\tavrin.exe" "%1"'
  wine reg add "$scheme_key\\shell\\open\\command" /ve /d "$other" /f </dev/null >/dev/null 2>&1 ||
    fail "cannot register another player"
  run_uninstaller
  expect_nothing_installed
  [[ "$(reg_value "$scheme_key\\shell\\open\\command" "")" == "REG_SZ	$other" ]] ||
    fail "the other player's registration is gone"
  [[ "$(reg_value "$scheme_key" "")" == "REG_SZ	Mivora Desktop Player" ]] ||
    fail "the other player's scheme key is gone"
  wine reg delete "$scheme_key" /f </dev/null >/dev/null 2>&1
  ;;
upgrade)
  run_setup "$out/tavrin-earlier-setup.exe" || fail "earlier setup /S: exit code $?"
  [[ -f "$install_dir/share/tavrin/retired.txt" ]] || fail "the earlier version is not installed"
  run_setup "$setup" || fail "setup /S over the earlier version: exit code $?"
  expect_installed
  run_uninstaller
  expect_nothing_installed
  ;;
tampered)
  # The data follows NSIS's first header: flags, a magic number and
  # "NullsoftInst", the header's length, then the length of all the data.
  marker="$(grep -obUaF NullsoftInst "$setup" | head -n 1 | cut -d: -f1)"
  [[ -n "$marker" ]] || fail "no NSIS header in the installer"
  data_length="$(od -An -tu4 -j $((marker + 16)) -N4 "$setup" | tr -d ' ')"
  target=$((marker + 20 + data_length / 2))
  cp "$setup" "$session/setup.exe"
  byte="$(od -An -tu1 -j "$target" -N1 "$setup" | tr -d ' ')"
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
    dd of="$session/setup.exe" bs=1 seek="$target" conv=notrunc status=none
  cmp -s "$setup" "$session/setup.exe" && fail "the copy is not changed"
  run_setup "$session/setup.exe" && fail "a tampered installer ran"
  expect_nothing_installed
  ! reg_key_exists "$scheme_key" || fail "a tampered installer registered corvela:"
  ;;
*) fail "unknown case $case_name" ;;
esac
exit 0
