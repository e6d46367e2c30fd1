#!/usr/bin/env bash
# Makes the signed per-user installer of the Windows player from an install
# tree (the program's folder of `cmake --install` of the Windows build):
# signs every program in the tree, then packs the whole tree, whatever it
# holds, into one installer signed as well (tavrin.nsi).
#   make-installer.sh <install tree> <installer.exe> <version>
# The signing is sign-code.sh's: the publisher of TAVRIN_CODESIGN_CERT and
# TAVRIN_CODESIGN_KEY, else the TEST publisher. The tree is signed in place.
set -euo pipefail
if [ $# -ne 3 ] || [ ! -f "$1/tavrin.exe" ]; then
  echo "usage: make-installer.sh <install tree with tavrin.exe> <installer.exe> <version>" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tree="$(realpath "$1")"
mkdir -p "$(dirname "$2")"
out="$(realpath "$2")"
version="$3"
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "make-installer.sh: bad version $version" >&2; exit 2; }
version4="$version"
while [[ "$(tr -cd . <<<"$version4")" != "..." ]]; do version4+=".0"; done

work="$(mktemp -d "${TMPDIR:-/tmp}/tavrin-installer.XXXXXX")"
trap 'rm -rf "$work"' EXIT

while IFS= read -r -d '' program; do
  "$here/sign-code.sh" "$program"
done < <(find "$tree" -type f -iname '*.exe' -print0)

# A path as an NSIS string: no quote character can be escaped inside one,
# and $ starts a variable.
nsis_path() {
  case "$1" in
    *[\"\`\'$'\n']*) echo "make-installer.sh: cannot pack a file named $1" >&2; exit 1 ;;
  esac
  local path="${1//\$/\$\$}"
  printf '%s' "${path//\//\\}"
}

# The files folder by folder, and the same deleted, the deepest folders
# removed first (each only when empty).
: >"$work/files.nsh"
: >"$work/unfiles.nsh"
while IFS= read -r -d '' folder; do
  relative="${folder#"$tree"}"
  relative="${relative#/}"
  target="\$INSTDIR${relative:+\\$(nsis_path "$relative")}"
  printf 'SetOutPath "%s"\n' "$target" >>"$work/files.nsh"
  while IFS= read -r -d '' file; do
    name="$(nsis_path "$(basename "$file")")"
    printf 'File "%s"\n' "$(nsis_path "$file")" >>"$work/files.nsh"
    printf 'Delete "%s\\%s"\n' "$target" "$name" >>"$work/unfiles.nsh"
  done < <(find "$folder" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
done < <(find "$tree" -type d -print0 | sort -z)
while IFS= read -r -d '' folder; do
  relative="${folder#"$tree"/}"
  printf 'RMDir "$INSTDIR\\%s"\n' "$(nsis_path "$relative")" >>"$work/unfiles.nsh"
done < <(find "$tree" -mindepth 1 -depth -type d -print0)
size_kb="$(du -sk --apparent-size "$tree" | cut -f1)"

if ! makensis -NOCD -V2 \
  "-DVERSION=$version" "-DVERSION4=$version4" \
  "-DFILES=$work/files.nsh" "-DUNFILES=$work/unfiles.nsh" "-DSIZE_KB=$size_kb" \
  "-DSIGN=$here/sign-code.sh" "-DOUTFILE=$out" \
  "-DICON=$here/../../../resources/icons/tavrin.ico" \
  "$here/tavrin.nsi" >"$work/makensis.log" 2>&1; then
  cat "$work/makensis.log" >&2
  exit 1
fi
# The signing tool's word on the TEST publisher goes through.
grep -h 'not for release' "$work/makensis.log" >&2 || true
