#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh. The real tavrin against a
# broken platform. Each case breaks the start-up requests (the pin list and
# both version checks) or the content request, or the server of the platform
# or of the link itself, and checks what the learner sees (the lesson, a
# warning box with its text, or the diagnostic dialog with its code), the exit
# code, and that it came within the request time-outs (connect 20 s, idle
# 30 s, per request).
#
# Every case has a name table of its own: the platform's built-in names
# resolve to 127.0.1.N (the start-up host: pin list and first version check)
# and the link's server name to 127.0.2.N (content request, second version
# check and the lesson itself). Each has its own home and X server too, so the
# cases run side by side and the time-outs overlap.
source "$(dirname "$0")/shell_test_lib.sh"

readonly startup_names="learn.mivora.example mivora.example www.mivora.example api.mivora.example
  mivora-cdn.example downloads.mivora-cdn.example"
readonly link_name="mivora-learn.example"
readonly preflight_text="Pre-flight SSL Pin validation FAILED for $link_name. MITM Attack Prevented!"
readonly maintenance_text="The platform is under maintenance. Please try again later. المنصة قيد الصيانة. يرجى المحاولة لاحقاً."
readonly link_error_english="Failed to process the content link.
If the problem persists, send the diagnostic code below to support."
readonly link_error_arabic="فشل في معالجة رابط المحتوى.
إذا استمرت المشكلة، يرجى إرسال الكود التشخيصي أدناه للدعم الفني."
readonly max_parallel="${TAVRIN_FAULT_CASES_PARALLEL:-4}"

# name | start-up host | link host | what the learner sees | seconds allowed
# Hosts: ok, down (nothing listens), silent (accepts, never answers),
# tls-break (hangs up in the handshake), other-cert (a certificate for another
# name), rogue (a trusted certificate outside the pins: interception), or
# fault:KIND:TARGETS (mivora-server --fault KIND --fault-on TARGETS).
# The time allowed is the time-outs the fault runs into plus 30 s, less than
# any further time-out. The slow cases come first so that their waits overlap
# the others.
readonly slack=30
cases=(
  "version-slow|fault:slow:version|fault:slow:version|lesson|$((2 * 30 + slack))"
  "startup-host-silent|silent|ok|lesson|$((2 * 20 + slack))"
  "content-slow|ok|fault:slow:content|box:Receive failed: 28|$((30 + slack))"
  "link-host-silent|ok|silent|box:$preflight_text|$((20 + slack))"
  "pins-slow|fault:slow:pins|ok|lesson|$((30 + slack))"
  "startup-500-message|fault:error-500-message:pins,version|fault:error-500-message:version|lesson|$slack"
  "startup-500|fault:error-500:pins,version|fault:error-500:version|lesson|$slack"
  "startup-html|fault:html:pins,version|fault:html:version|lesson|$slack"
  "startup-truncated|fault:truncated:pins,version|fault:truncated:version|lesson|$slack"
  "startup-oversize|fault:oversize:pins,version|fault:oversize:version|lesson|$slack"
  "startup-host-down|down|ok|lesson|$slack"
  "startup-host-tls-break|tls-break|ok|lesson|$slack"
  "startup-host-other-cert|other-cert|ok|lesson|$slack"
  "startup-host-rogue|rogue|ok|intercepted:SSL_learn.mivora.example|$slack"
  "content-500-message|ok|fault:error-500-message:content|box:$maintenance_text|$slack"
  "content-500|ok|fault:error-500:content|dialog:api_content_data_failed|$slack"
  "content-html|ok|fault:html:content|dialog:api_content_data_failed|$slack"
  "content-truncated|ok|fault:truncated:content|box:Receive failed: 18|$slack"
  "content-oversize|ok|fault:oversize:content|box:Receive failed: response body larger than 64 MiB|$slack"
  "all-down|down|down|box:$preflight_text|$slack"
  "link-host-tls-break|ok|tls-break|box:$preflight_text|$slack"
  "link-host-other-cert|ok|other-cert|box:$preflight_text|$slack"
)

# Starts what a host setup asks for on address:443, logging to log.
start_host() { # setup address log
  local setup="$1" address="$2" log="$3"
  local serve=("$TAVRIN_MIVORA_BIN" serve --address "$address" --port 443 --log "$log")
  case "$setup" in
    ok) start_logged "server-$address" "${serve[@]}" ;;
    down) return 0 ;;
    silent | tls-break)
      start_logged "server-$address" "$TAVRIN_MIVORA_BIN" hold --mode "$setup" \
        --address "$address" --port 443
      ;;
    other-cert) start_logged "server-$address" "${serve[@]}" --identity other ;;
    rogue) start_logged "server-$address" "${serve[@]}" --identity rogue ;;
    fault:*:*)
      local kind="${setup#fault:}"
      start_logged "server-$address" "${serve[@]}" --fault "${kind%%:*}" --fault-on "${kind#*:}"
      ;;
    *) fail "unknown host setup $setup" ;;
  esac
  wait_for_listener "$address" 443 || fail "$setup on $address does not accept connections"
}

expect_lesson() { # pid limit startup-log link-log
  local pid="$1" limit="$2" startup_log="$3" link_log="$4" window
  # The frame window comes up before the link is resolved; the lesson is
  # there once the web view asks for it.
  wait_for_logged "$link_log" '.method == "GET" and .path == "/content/sample-lesson.pdf"' \
    "$limit" || fail "no lesson within $limit s: $(cat "$session/tavrin.out")"
  window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$pid" 5)" || fail "no player window"
  grep -qx "Step 7B: Version check done. hasUpdate=0" "$session/tavrin.out" ||
    fail "start-up log: $(cat "$session/tavrin.out")"
  "$TAVRIN_CLOSE_WINDOW" "$window" || fail "cannot close the player window"
  wait_for_exit "$pid" 20
  [[ "$exit_code" == 0 ]] || fail "exit code $exit_code after closing the player"
}

expect_box() { # pid limit text
  local pid="$1" limit="$2" text="$3" box copied
  box="$(wait_for_window '^Tavrin - ' "$pid" "$limit")" ||
    fail "no warning box within $limit s: $(cat "$session/tavrin.out")"
  copied="$(box_text "$box")" || fail "the box's text cannot be copied"
  [[ "$copied" == "Tavrin - خطأ"$'\n'"$text" ]] || fail "box reads: $copied"
  answer_box "$box"
  wait_for_exit "$pid" 20
  [[ "$exit_code" == 1 ]] || fail "exit code $exit_code after the box"
}

# tavrin hands the dialog to its helper and ends. Sets dialog (the helper's
# window, its title matching the pattern) and args (the helper's arguments:
# title, width, height, the code it keeps on the clipboard, the page).
helper_dialog() { # pid limit title-pattern
  local pid="$1" limit="$2" dialog_pid
  wait_for_exit "$pid" "$limit"
  [[ "$exit_code" == 0 ]] || fail "exit code $exit_code: $(cat "$session/tavrin.out")"
  dialog="$(wait_for_window "$3" "" 20)" || fail "no dialog $3: $(cat "$session/tavrin.out")"
  dialog_pid="$(xdotool getwindowpid "$dialog")" || fail "the dialog window has no pid"
  started_pids+=("$dialog_pid")
  mapfile -d '' -t args <"/proc/$dialog_pid/cmdline"
}

expect_dialog() { # pid limit reason
  local reason="$3" decoded
  helper_dialog "$1" "$2" '^Link Error - '
  [[ "${args[1]}" == "Link Error - خطأ في الرابط" ]] || fail "dialog title: ${args[1]}"
  [[ "${args[5]}" == *"<p>$link_error_english</p>"* ]] || fail "dialog text: ${args[5]}"
  [[ "${args[5]}" == *"<p class='ar'>$link_error_arabic</p>"* ]] ||
    fail "dialog Arabic text: ${args[5]}"
  decoded="$("$TAVRIN_DIAG_DECODE" "${args[4]}")" || fail "not a diagnostic code: ${args[4]}"
  grep -qx "  reason: $reason" <<<"$decoded" || fail "the code decodes to: $decoded"
  "$TAVRIN_CLOSE_WINDOW" "$dialog"
}

# The code of the interception dialog is the reason itself.
expect_intercepted() { # pid limit code
  helper_dialog "$1" "$2" '^Network Connection Intercepted - '
  [[ "${args[4]}" == "$3" ]] || fail "dialog code: ${args[4]}"
  "$TAVRIN_CLOSE_WINDOW" "$dialog"
}

run_case() { # index name startup-host link-host expected limit
  local index="$1" name="$2" startup_setup="$3" link_setup="$4" expected="$5" limit="$6"
  trap cleanup EXIT
  started_pids=()
  start_session
  local startup_address="127.0.1.$index" link_address="127.0.2.$index"
  local startup_log="$session/startup-host.jsonl" link_log="$session/link-host.jsonl"
  touch "$startup_log" "$link_log"
  {
    echo "127.0.0.1 localhost"
    # shellcheck disable=SC2086
    echo "$startup_address" $startup_names
    echo "$link_address $link_name www.$link_name"
  } >"$session/hosts"
  start_host "$startup_setup" "$startup_address" "$startup_log"
  start_host "$link_setup" "$link_address" "$link_log"

  local link
  link="$("$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link lesson-pdf-here \
    --server "https://$link_name")" || fail "cannot mint a link"
  # Only tavrin and what it starts see this case's name table.
  start_logged tavrin unshare --mount -- bash -c 'mount --bind "$0" /etc/hosts && exec "$@"' \
    "$session/hosts" "$TAVRIN_BIN" "$link"
  local pid=$last_pid
  case "$expected" in
    lesson) expect_lesson "$pid" "$limit" "$startup_log" "$link_log" ;;
    box:*) expect_box "$pid" "$limit" "${expected#box:}" ;;
    dialog:*) expect_dialog "$pid" "$limit" "${expected#dialog:}" ;;
    intercepted:*) expect_intercepted "$pid" "$limit" "${expected#intercepted:}" ;;
  esac

  # The broken answers were really met.
  local condition
  for condition in $(targets_of "$startup_setup" startup); do
    logged "$startup_log" "$condition" || fail "the start-up host never got $condition"
  done
  for condition in $(targets_of "$link_setup" link); do
    logged "$link_log" "$condition" || fail "the link's host never got $condition"
  done
}

# jq conditions for the requests a fault setup must have met on that host.
targets_of() { # setup startup|link
  [[ "$1" == fault:*:* ]] || return 0
  local targets="${1##*:}" pins version content
  pins='.path=="/pins"'
  version='(.path|test("version"))'
  content='(.path|test("content-links"))'
  [[ "$2" == startup && "$targets" == *pins* ]] && echo "$pins"
  [[ "$targets" == *version* ]] && echo "$version"
  [[ "$2" == link && "$targets" == *content* ]] && echo "$content"
  return 0
}

results="$(mktemp -d "${TMPDIR:-/tmp}/tavrin-fault-cases.XXXXXX")" || fail "no scratch folder"
trap 'cleanup; rm -rf "$results"' EXIT
started=$SECONDS
index=0
# TAVRIN_FAULT_CASES (a regular expression) picks cases by name.
selected=()
for entry in "${cases[@]}"; do
  [[ "${entry%%|*}" =~ ^(${TAVRIN_FAULT_CASES:-.*})$ ]] && selected+=("$entry")
done
for entry in "${selected[@]}"; do
  IFS='|' read -r name startup_setup link_setup expected limit <<<"$entry"
  ((++index))
  while (($(jobs -rp | wc -l) >= max_parallel)); do wait -n; done
  (
    case_started=$SECONDS
    run_case "$index" "$name" "$startup_setup" "$link_setup" "$expected" "$limit" \
      >"$results/$name.out" 2>&1 &&
      echo "passed in $((SECONDS - case_started)) s" >"$results/$name.result"
  ) &
done
wait

failed=0
for entry in "${selected[@]}"; do
  name="${entry%%|*}"
  if [[ -f "$results/$name.result" ]]; then
    echo "$name: $(cat "$results/$name.result")"
  else
    echo "$name: FAILED"
    sed 's/^/    /' "$results/$name.out"
    failed=1
  fi
done
echo "mivora faults: ${#selected[@]} cases in $((SECONDS - started)) s"
((failed == 0)) || fail "some cases failed"
echo "mivora faults: passed"
