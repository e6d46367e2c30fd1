#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh, on a display of its own, under
# tools/sandbox/wine-in-sandbox.sh --host: tavrin.exe under Wine against the
# local Mivora server, one start-up path per case.
#   startup_test.sh good-link|server-reason|broken-link|no-loader|no-runtime|
#                   no-runtime-install|no-runtime-download-refused|already-running|old-windows
source "$(dirname "$0")/windows_test_lib.sh"

start_private_home
mint() { "$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link "$1" \
  --server https://learn.mivora.example || fail "cannot mint $1"; }

progress="Step 7: Initializing SSL pinning defaults
Step 7: Loading dynamic pins synchronously
Step 7: Dynamic pins loaded OK
Step 7B: Checking app version...
Step 7B: Version check done. hasUpdate=0
Step 8: Registering URL protocol...
Step 9: Parsing command line...
Step 9: hasSchemeArgs=1"

# The log lines of a run, without Wine's own (standard error is in text
# mode on Windows: lines end in CR LF).
log_of() { tr -d '\r' <"$session/$1.out" | grep -a '^Step\|^Web engine\|^Update'; }

# The runtime counts as missing: the learner is asked, and No ends the
# program before anything else starts; the log says why.
runtime_declined() { # copy-argument reason
  copy_windows_player $1
  start_logged player wine "$install_dir/tavrin.exe" "$(mint lesson-pdf)"
  pid=$last_pid
  texts="$(window_texts "Mivora — Component Required" 60)"
  grep -q "^WebView2 Runtime is required to run this application\.$" <<<"$texts" || fail "box: $texts"
  probe press "Mivora — Component Required" No || fail "cannot answer No"
  wait_for_exit "$pid" 30
  [[ "$exit_code" == 1 ]] || fail "exit code $exit_code"
  grep -q "^Web engine check: $2" "$session/player.out" || fail "log: $(cat "$session/player.out")"
  ! grep -q "^Step 7" "$session/player.out" || fail "went on without a runtime"
}

case "${1:-}" in
good-link)
  # The runtime is there (the stand-in engine); the link resolves through the
  # platform with the device's headers, the player's window takes up the web
  # host, and the lesson's first navigation goes out with the platform's
  # identification. Closing the window ends the player.
  copy_windows_player 131.0.2903.40
  export TAVRIN_STANDIN_NAVIGATIONS
  TAVRIN_STANDIN_NAVIGATIONS="$(wine winepath -w "$session/navigations.jsonl" 2>/dev/null | tr -d '\r')"
  start_logged player wine "$install_dir/tavrin.exe" "$(mint lesson-pdf)"
  pid=$last_pid
  for _ in $(seq 1 600); do
    [[ -s "$session/navigations.jsonl" ]] && break
    sleep 0.1
  done
  [[ -s "$session/navigations.jsonl" ]] || fail "no navigation: $(cat "$session/player.out")"
  [[ "$(log_of player | head -n 8)" == "$progress" ]] || fail "log lines: $(cat "$session/player.out")"
  jq -e -s 'any(.[]; .method == "PUT" and .link_id == "lesson-pdf" and .status == 200
                     and (.headers["x-dk-a1f9"] // "") != "")
            and any(.[]; .path == "/pins" and .status == 200)' "$TAVRIN_MIVORA_LOG" >/dev/null ||
    fail "platform log: $(cat "$TAVRIN_MIVORA_LOG")"
  jq -e -s '.[0] | .how == "NavigateWithWebResourceRequest"
                   and (.uri | startswith("https://learn.mivora.example/"))
                   and (.headers["x-dk-a1f9"] // "") != ""' "$session/navigations.jsonl" >/dev/null ||
    fail "first navigation: $(cat "$session/navigations.jsonl")"
  probe close "Tavrin V 4.15.0" 10 || fail "no player window"
  wait_for_exit "$pid" 30
  [[ "$exit_code" == 0 ]] || fail "exit code $exit_code: $(cat "$session/player.out")"
  ;;
server-reason)
  copy_windows_player 131.0.2903.40
  start_logged player wine "$install_dir/tavrin.exe" "$(mint link-expired)"
  pid=$last_pid
  texts="$(window_texts "Tavrin - خطأ" 90)"
  window_texts "Tavrin V 4.15.0" 5 | grep -q "^class: TavrinWindow$" || fail "no frame window"
  grep -q "expired" <<<"$texts" || fail "box: $texts"
  probe press "Tavrin - خطأ" OK || fail "cannot answer the box"
  wait_for_exit "$pid" 30
  [[ "$exit_code" == 1 ]] || fail "exit code $exit_code"
  # The run registered the scheme for this user; the browser would start the
  # registered command with the link in place of %1 (Wine does not read the
  # user's classes through HKCR, so the command is run here as written).
  classes='HKCU\Software\Classes\corvela'
  command="$(wine reg query "$classes\shell\open\command" /ve 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *(Default) *REG_SZ *//p')"
  exe_path="$(wine winepath -w "$install_dir/tavrin.exe" 2>/dev/null | tr -d '\r')"
  [[ "$command" == "\"$exe_path\" \"%1\"" ]] || fail "registered command: $command"
  wine reg query "$classes" /v "URL Protocol" 2>/dev/null | grep -q "URL Protocol" ||
    fail "no URL Protocol value"
  wine reg query "$classes\DefaultIcon" /ve 2>/dev/null | tr -d '\r' | grep -qF "$exe_path,1" ||
    fail "icon: $(wine reg query "$classes\DefaultIcon" /ve 2>&1)"
  start_logged again wine "$(wine winepath -u "$exe_path" 2>/dev/null | tr -d '\r')" \
    "$(mint link-expired)"
  window_texts "Tavrin - خطأ" 90 | grep -q "expired" || fail "the registered command shows no box"
  probe press "Tavrin - خطأ" OK
  wait_for_exit "$last_pid" 30
  ;;
broken-link)
  copy_windows_player 131.0.2903.40
  start_logged player wine "$install_dir/tavrin.exe" "corvela:abc"
  wait_for_exit "$last_pid" 90
  [[ "$exit_code" == 0 ]] || fail "exit code $exit_code: $(cat "$session/player.out")"
  [[ "$(log_of player)" == "$progress" ]] || fail "log lines: $(cat "$session/player.out")"
  texts="$(window_texts "Link Error - خطأ في الرابط" 30)"
  code="$(grep -o '^[A-Za-z0-9+/=_-]\{20,\}$' <<<"$texts" | head -n 1)"
  [[ -n "$code" ]] || fail "no code in the dialog: $texts"
  "$TAVRIN_DIAG_DECODE" "$code" | grep -q "^  reason: split_failed_parts_1$" ||
    fail "code decodes to: $("$TAVRIN_DIAG_DECODE" "$code")"
  ;;
no-loader)
  # No loader beside the program.
  runtime_declined --no-loader "WebView2Loader.dll cannot be loaded"
  ;;
no-runtime)
  # The SDK's own loader finds no runtime (under Wine both of its entry
  # points answer "file not found").
  runtime_declined "" "no WebView2 Runtime is installed"
  ;;
no-runtime-install)
  # Yes: the installer comes from the publisher's storage host (the local
  # platform serves a stand-in that installs nothing) and runs; the runtime
  # is still missing afterwards, which the learner is told.
  copy_windows_player
  export TAVRIN_STANDIN_INSTALLER_LOG
  TAVRIN_STANDIN_INSTALLER_LOG="$(wine winepath -w "$session/installer.log" 2>/dev/null | tr -d '\r')"
  start_logged player wine "$install_dir/tavrin.exe" "$(mint lesson-pdf)"
  pid=$last_pid
  window_texts "Mivora — Component Required" 60 >/dev/null
  probe press "Mivora — Component Required" Yes || fail "cannot answer Yes"
  texts="$(window_texts "Installing..." 30)"
  grep -q "^WebView2 Runtime is being downloaded and installed\.$" <<<"$texts" || fail "box: $texts"
  probe press "Installing..." OK || fail "cannot answer the box"
  texts="$(window_texts "Installation" 60)"
  grep -q "^WebView2 Runtime installation may have failed\.$" <<<"$texts" || fail "box: $texts"
  probe press "Installation" OK
  wait_for_exit "$pid" 30
  [[ "$exit_code" == 1 ]] || fail "exit code $exit_code"
  grep -qi 'WebView2Installer.exe$' "$session/installer.log" ||
    fail "the installer did not run: $(cat "$session/installer.log" 2>&1)"
  jq -e -s 'any(.[]; .path == "/desktop/webview2/MicrosoftEdgeWebview2Setup.exe" and .status == 200)' \
    "$TAVRIN_MIVORA_LOG" >/dev/null || fail "platform log: $(cat "$TAVRIN_MIVORA_LOG")"
  ! grep -q "^Step 7" "$session/player.out" || fail "went on without a runtime"
  ;;
no-runtime-download-refused)
  # Yes: the installer's download is refused (the local platform has none),
  # which the learner is told; nothing is run.
  copy_windows_player
  start_logged player wine "$install_dir/tavrin.exe" "$(mint lesson-pdf)"
  pid=$last_pid
  window_texts "Mivora — Component Required" 60 >/dev/null
  probe press "Mivora — Component Required" Yes || fail "cannot answer Yes"
  texts="$(window_texts "Installing..." 30)"
  grep -q "^WebView2 Runtime is being downloaded and installed\.$" <<<"$texts" || fail "box: $texts"
  probe press "Installing..." OK || fail "cannot answer the box"
  texts="$(window_texts "Download Error" 60)"
  grep -q "^Failed to download WebView2 Runtime\.$" <<<"$texts" || fail "box: $texts"
  probe press "Download Error" OK
  wait_for_exit "$pid" 30
  [[ "$exit_code" == 1 ]] || fail "exit code $exit_code"
  jq -e -s 'any(.[]; .path == "/desktop/webview2/MicrosoftEdgeWebview2Setup.exe" and .status == 404)' \
    "$TAVRIN_MIVORA_LOG" >/dev/null || fail "platform log: $(cat "$TAVRIN_MIVORA_LOG")"
  ;;
already-running)
  copy_windows_player 131.0.2903.40
  start_logged first wine "$install_dir/tavrin.exe" "$(mint link-expired)"
  first=$last_pid
  window_texts "Tavrin - خطأ" 90 >/dev/null
  start_logged second wine "$install_dir/tavrin.exe" "corvela:other"
  texts="$(window_texts "Tavrin" 60)"
  grep -q "^The application is already running\.$" <<<"$texts" || fail "box: $texts"
  probe press "Tavrin" OK || fail "cannot answer the box"
  wait_for_exit "$last_pid" 30
  [[ "$exit_code" == 0 ]] || fail "second start: exit code $exit_code"
  probe press "Tavrin - خطأ" OK
  wait_for_exit "$first" 30
  ;;
old-windows)
  # Wine reports Windows 7 to this program alone.
  copy_windows_player 131.0.2903.40
  wine reg add 'HKCU\Software\Wine\AppDefaults\tavrin.exe' /v Version /d win7 /f >/dev/null 2>&1
  trap 'wine reg delete "HKCU\Software\Wine\AppDefaults\tavrin.exe" /f >/dev/null 2>&1; cleanup' EXIT
  start_logged player wine "$install_dir/tavrin.exe" "$(mint lesson-pdf)"
  texts="$(window_texts "Unsupported OS" 60)"
  grep -q "^This application requires Windows 10 or later\.$" <<<"$texts" || fail "box: $texts"
  probe press "Unsupported OS" OK
  wait_for_exit "$last_pid" 30
  [[ "$exit_code" == 1 ]] || fail "exit code $exit_code"
  ;;
*)
  fail "unknown case ${1:-}"
  ;;
esac
echo "windows start-up $1: passed"
