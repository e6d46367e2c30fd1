#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh: reaches the local Mivora server by
# the platform's own names, as the player will, and checks its answers and its
# request log. Paths, pieces and the secret come from the shared constants
# through tavrin-constants-probe.
#   mivora_sandbox_test.sh <fixtures dir>
set -euo pipefail

fixtures="$1"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
constant() { "$TAVRIN_CONSTANTS_PROBE" | awk -F'\t' -v name="$1" '$1 == name { print $2; exit }'; }

start_url="$(constant kStartPageUrl)"
origin="$(sed -E 's#^(https://[^/]+).*#\1#' <<<"$start_url")"
pins_url="$(constant kPinListUrl)"
secret="$(constant kPinListSecret)"
content_url="$origin$(constant kContentPath)"
credential_piece="$(constant kContentBodyCredential)"
id_piece="$(constant kContentBodyLinkId)"
wrapper="$(constant kMemberWrapper)"
type_member="$(constant kMemberType)"
url_member="$(constant kMemberUrl)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
requests=0
fetch() { # curl arguments; sets status and body
  requests=$((requests + 1))
  status="$(curl -sS -o "$scratch/body" -w '%{http_code}' "$@")"
  body="$(cat "$scratch/body")"
}

# Start page and pre-flight, under the real name, with a certificate the
# system trusts (no --cacert, no --resolve).
fetch "$start_url"
[[ "$status" == 200 ]] || fail "start page: $status"
grep -q "href='/desktop/next'" <<<"$body" || fail "start page links no second page"
fetch -I "$origin/"
[[ "$status" == 200 ]] || fail "HEAD / answered $status"

# Pin list: refused without the right secret; with it, every platform domain
# lists exactly the pins of the served leaf and its root, bare and prefixed.
for header in "X-Trace: 1" "X-Secret: not-the-secret"; do
  fetch -H "$header" "$pins_url"
  [[ "$status" == 403 ]] || fail "pin list with '$header' answered $status"
done
fetch -H "X-Secret: $secret" "$pins_url"
[[ "$status" == 200 ]] || fail "pin list with secret answered $status"
pins="$body"
expected="$(awk '$1 == "mivora" || $1 == "root-ca" { print $2 }' "$fixtures/pins.txt" | sort)"
scopes="$(jq -r '.[].scope' <<<"$pins" | sort | tr '\n' ' ')"
domains="$(for i in 0 1 2; do constant "kMivoraDomain$i"; done | sort | tr '\n' ' ')"
[[ "$scopes" == "$domains" ]] || fail "pin list scopes: '$scopes', domains: '$domains'"
for scope in $scopes; do
  for form in bare prefixed; do
    got="$(jq -r --arg s "$scope" --arg f "$form" '.[] | select(.scope == $s) | .pins[]
             | select(startswith("sha256/") == ($f == "prefixed")) | sub("^sha256/"; "")' \
      <<<"$pins" | sort)"
    [[ "$got" == "$expected" ]] || fail "$scope $form pins: $got"
  done
done

# Content request: the credential holds '&', '=', '+' and even the id piece,
# all unencoded; the id is what follows the last id piece.
credential="tok+en=&${id_piece}x"
form="$credential_piece$credential${id_piece}lesson-pdf"
fetch -X PUT -H 'Content-Type: application/x-www-form-urlencoded' --data-binary "$form" "$content_url"
[[ "$status" == 200 ]] || fail "content request answered $status"
record="$body"
[[ "$(jq -r --arg w "$wrapper" --arg t "$type_member" '.[$w][$t]' <<<"$record")" == pdf ]] ||
  fail "content record: $record"
pdf_url="$(jq -r --arg w "$wrapper" --arg u "$url_member" '.[$w][$u]' <<<"$record")"
fetch -X PUT -H 'Content-Type: application/x-www-form-urlencoded' \
  --data-binary "${credential_piece}learner${id_piece}no-such-link" "$content_url"
if [[ "$status" != 404 ]] || ! jq -e '.message | length > 0' <<<"$body" >/dev/null; then
  fail "unknown link answered $status $body"
fi

# The record's PDF is a well-formed file: every cross-reference offset points
# at its object, and startxref at the table.
pdf="$scratch/lesson.pdf"
fetch "$pdf_url"
[[ "$status" == 200 ]] || fail "PDF download answered $status"
cp "$scratch/body" "$pdf"
[[ "$(head -c 5 "$pdf")" == "%PDF-" ]] || fail "not a PDF"
grep -aq '(Mivora sample lesson) Tj' "$pdf" || fail "PDF text missing"
at() { tail -c "+$(($1 + 1))" "$pdf" | head -c "$2"; }
xref="$(tail -n 2 "$pdf" | head -n 1)"
[[ "$(at "$xref" 4)" == xref ]] || fail "startxref $xref does not point at the table"
object=0
while read -r offset _ kind; do
  [[ "$kind" == n ]] || continue
  object=$((object + 1))
  [[ "$(at "$((10#$offset))" 20)" == "$object 0 obj"* ]] || fail "object $object not at $offset"
done < <(at "$xref" 4096 | grep -E '^[0-9]{10} [0-9]{5} n')
((object == 5)) || fail "PDF has $object objects"

# Request log: one JSON line per request, the content request as sent.
[[ "$(wc -l <"$TAVRIN_MIVORA_LOG")" == "$requests" ]] ||
  fail "log has $(wc -l <"$TAVRIN_MIVORA_LOG") lines for $requests requests"
jq -e -s --arg body "$form" --arg credential "$credential" --arg secret "$secret" '
    (map(select(.method == "PUT" and .link_id == "lesson-pdf")) | length == 1 and
      (.[0] | .body == $body and .credential == $credential
              and .headers["content-type"] == "application/x-www-form-urlencoded"))
    and (map(select(.headers["x-secret"] == $secret and .status == 200)) | length == 1)
    and (map(select(.method == "HEAD" and .path == "/")) | length == 1)' \
  "$TAVRIN_MIVORA_LOG" >/dev/null || fail "log lines: $(cat "$TAVRIN_MIVORA_LOG")"
echo "mivora sandbox: all checks passed"
