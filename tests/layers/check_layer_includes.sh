#!/usr/bin/env bash
# Checks every include of src/ against the layer table (src/layers.txt): a
# file may include "folder/file.h" only from the layers its own layer may
# include, plus what a "temporary" line grants files matching its patterns.
# The build's include roots refuse the same includes one at a time; this
# names them all, and also every folder of src/ the table does not know.
#   check_layer_includes.sh <source root>
set -euo pipefail
root="${1:?usage: check_layer_includes.sh <source root>}"
table="$root/src/layers.txt"

declare -A allows
grant_patterns=()
grant_layers=()
while IFS= read -r line; do
  case "$line" in
    '' | '#'*) ;;
    'temporary '*) # temporary <name> <patterns>...: <layers>
      read -r _ _ patterns <<<"${line%%:*}"
      for pattern in $patterns; do
        grant_patterns+=("$pattern")
        grant_layers+=("${line#*:}")
      done
      ;;
    *:*) allows["${line%%:*}"]="${line#*:}" ;;
    *) echo "src/layers.txt: unreadable line: $line" && exit 1 ;;
  esac
done <"$table"

failures=0
for folder in "$root"/src/*/; do
  layer="$(basename "$folder")"
  if [[ -z "${allows[$layer]:-}" ]]; then
    echo "src/$layer: not in src/layers.txt"
    failures=$((failures + 1))
  fi
done

checked=0
while IFS=: read -r file number text; do
  relative="${file#"$root"/src/}"
  layer="${relative%%/*}"
  included="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]*)".*/\1/' <<<"$text")"
  checked=$((checked + 1))
  if [[ "$included" != */* ]]; then
    echo "src/$relative:$number: \"$included\" names no layer (write \"layer/file.h\")"
    failures=$((failures + 1))
    continue
  fi
  allowed=" ${allows[$layer]:-} "
  for i in "${!grant_patterns[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ "$relative" == ${grant_patterns[$i]} ]] && allowed+=" ${grant_layers[$i]} "
  done
  if [[ "$allowed" != *" ${included%%/*} "* ]]; then
    echo "src/$relative:$number: $layer may not include \"$included\""
    failures=$((failures + 1))
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' \
  --include='*.h' --include='*.cpp' "$root/src")

echo "layers: $checked includes checked, $failures refused"
((failures == 0))
