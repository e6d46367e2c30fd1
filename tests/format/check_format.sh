#!/usr/bin/env bash
# Every C++ file of the tree is as clang-format (.clang-format) writes it.
# Lists the files that are not; `cmake --build --preset default --target
# format` rewrites them.
#   check_format.sh <source root> <clang-format>
set -euo pipefail
root="${1:?usage: check_format.sh <source root> <clang-format>}"
format="${2:?usage: check_format.sh <source root> <clang-format>}"
cd "$root"
mapfile -t files < <(find src tests tools -name '*.cpp' -o -name '*.h' | sort)
unformatted=()
for file in "${files[@]}"; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
for file in "${unformatted[@]}"; do echo "not formatted: $file"; done
echo "format: ${#files[@]} files checked, ${#unformatted[@]} not formatted"
((${#unformatted[@]} == 0))
