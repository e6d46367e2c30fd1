#!/usr/bin/env bash
# Usage: check_no_plain_constants.sh <probe> <binary>...
# Fails when any decoded Mivora constant is stored verbatim in a binary.
set -euo pipefail
probe=$1; shift
dump=$("$probe")
[ "$(printf '%s\n' "$dump" | wc -l)" -ge 30 ] || { echo "probe printed too little"; exit 1; }
status=0
for bin in "$@"; do
  text=$(strings -a -n 3 "$bin")
  hex=$(xxd -p "$bin" | tr -d '\n')
  while IFS=$'\t' read -r name value; do
    # Texts of a few letters ("data", "src") occur in any binary by chance.
    [ ${#value} -ge 6 ] || continue
    if [ "$name" = envelope_key ]; then
      if grep -qF "$value" <<<"$hex"; then echo "$bin holds $name in plain"; status=1; fi
    elif grep -qF -- "$value" <<<"$text"; then
      echo "$bin holds $name in plain: $value"; status=1
    fi
  done <<<"$dump"
done
[ $status -eq 0 ] && echo "no plain constant in $#" binaries
exit $status
