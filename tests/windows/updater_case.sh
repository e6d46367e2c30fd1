#!/usr/bin/env bash
# One case of the Windows updater tests: runs inside tools/sandbox/run-in-sandbox.sh
# (its platform serving the case's download and offering it as a mandatory
# update), on a display of its own, under tools/sandbox/wine-in-sandbox.sh --host.
#   updater_case.sh <case> <download url>
# Expects TAVRIN_UPDATE_FILES (make_update_files.sh) besides what
# windows_test_lib.sh expects. Every case ends with the installed player
# either intact and started again, or replaced by the new one and that
# started; never neither.
source "$(dirname "$0")/windows_test_lib.sh"

name=$1
url=$2
files=$TAVRIN_UPDATE_FILES
readonly prompt="Tavrin - Update Required / تحديث إجباري للتطبيق"
readonly progress="Update in Progress / جاري تحديث التطبيق"

start_private_home
# The prefix trusts the TEST publisher's root, as a learner's system trusts
# a real publisher's.
wine "$TAVRIN_TRUST_TEST_ROOT" "$(wine winepath -w "$(dirname "$0")/../../tools/mivora/fixtures/codesign-root.crt" 2>/dev/null | tr -d '\r')" \
  </dev/null >/dev/null 2>&1 || fail "cannot trust the TEST code-signing root"
copy_windows_player 131.0.2903.40
program="$install_dir/tavrin.exe"
backup="$program.old_bak"
cp "$files/installed/tavrin.exe" "$program" || fail "cannot install the signed player"
[[ "$name" == unsigned_installed ]] && cp "$files/packages/tavrin-unsigned.exe" "$program"
old_sum=$(sha256sum <"$program")
new_sum=$(sha256sum <"$files/packages/tavrin-4.16.0.exe")
windows_path() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# The arguments the player gives, for starting the updater directly.
updater_arguments() { # pid
  updater_args=(--pid "$1" --target "$(windows_path "$install_dir")"
    --executable "$(windows_path "$program")" --url "$url?_t=1" --app Tavrin
    --title "$progress"
    --downloading $'Downloading latest version... Please wait.\nجاري تحميل الإصدار الجديد... يرجى الانتظار...'
    --retrying $'Retrying download...\nجاري إعادة محاولة التنزيل...'
    --installing $'Installing update and restarting...\nجاري تثبيت التحديث وإعادة التشغيل...'
    --failed $'Update failed: download, signature verification, or installation could not be completed.\nفشل التحديث: تعذر إكمال التنزيل أو التحقق من التوقيع أو التثبيت.')
}

# Runs the updater to its end; sets exit_code. Its log is <label>.out.
run_updater() { # label [pid]
  updater_arguments "${2:-0}"
  start_logged "$1" wine "$install_dir/tavrin-updater.exe" "${updater_args[@]}"
  wait_for_exit "$last_pid" 120
}

# A player started from the installed program: it finds the update offered
# again and asks; Cancel ends it.
expect_player_started() {
  probe wait "$prompt" 120 >/dev/null || fail "no player was started"
  probe press "$prompt" Cancel || fail "cannot answer the update prompt"
  probe gone "$prompt" 30 || fail "the player's prompt stays"
}

expect_old_kept() {
  [[ "$(sha256sum <"$program")" == "$old_sum" ]] || fail "the installed player was changed"
}

expect_new_in_place() {
  [[ "$(sha256sum <"$program")" == "$new_sum" ]] || fail "the new player is not in place"
}

# Nothing of the update is left beside the install.
expect_no_leftovers() {
  local left
  left=$(find "$session" -mindepth 1 -maxdepth 1 -name '.Tavrin.update-*')
  [[ -z "$left" ]] || fail "left behind: $left"
  [[ ! -e "$backup" ]] || fail "the backup was left behind"
}

expect_refused() { # log text
  [[ "$exit_code" == 1 ]] || fail "exit code $exit_code: $(cat "$session/updater.out")"
  grep -q -- "$1" "$session/updater.out" || fail "log: $(cat "$session/updater.out")"
  expect_old_kept
  expect_player_started
  expect_old_kept
  expect_no_leftovers
}

download_requests() { # path
  jq -c --arg p "$1" 'select(.path == $p)' "$TAVRIN_MIVORA_LOG"
}

path_of_url=/${url#https://*/}
case "$name" in
good)
  # From the player: the prompt, OK, the updater's window, and the new
  # player in the old one's place.
  start_logged player wine "$program"
  player=$last_pid
  probe wait "$prompt" 120 >/dev/null || fail "no update prompt: $(cat "$session/player.out")"
  probe press "$prompt" OK || fail "cannot answer the update prompt"
  texts=$(probe wait "$progress" 60) || fail "no updater window: $(cat "$session/player.out")"
  grep -q "^Update in Progress / جاري تحديث التطبيق$" <<<"$texts" || fail "updater window: $texts"
  wait_for_exit "$player" 60
  [[ "$exit_code" == 0 ]] || fail "the player ended with $exit_code: $(cat "$session/player.out")"
  probe gone "$progress" 120 || fail "the updater did not end"
  expect_new_in_place
  expect_player_started
  expect_no_leftovers
  # One download, without caches, as the updater; its cache buster kept.
  request=$(download_requests "$path_of_url")
  [[ $(wc -l <<<"$request") == 1 ]] || fail "downloads: $request"
  jq -e '.status == 200 and (.query | test("^_t=[0-9]+$"))
         and .headers["user-agent"] == "Mozilla/5.0 (Windows NT 10.0; Win64; x64) MivoraUpdater"
         and .headers["cache-control"] == "no-cache, no-store, must-revalidate"
         and .headers.pragma == "no-cache" and .headers.expires == "0"' <<<"$request" >/dev/null ||
    fail "download request: $request"
  ;;
retry_succeeds)
  run_updater updater
  [[ "$exit_code" == 0 ]] || fail "exit code $exit_code: $(cat "$session/updater.out")"
  grep -q "retrying the download" "$session/updater.out" || fail "no retry: $(cat "$session/updater.out")"
  [[ $(download_requests "$path_of_url" | jq -s 'map(.status) | join(",")') == '"503,200"' ]] ||
    fail "downloads: $(download_requests "$path_of_url")"
  expect_new_in_place
  expect_player_started
  expect_no_leftovers
  ;;
other_root) run_updater updater; expect_refused "untrusted" ;;
other_key) run_updater updater; expect_refused "another key" ;;
byte_changed) run_updater updater; expect_refused "TRUST_E_BAD_DIGEST" ;;
unsigned) run_updater updater; expect_refused "the download's signature" ;;
unsigned_installed) run_updater updater; expect_refused "the installed player's signature" ;;
truncated) run_updater updater; expect_refused "refused: the download's signature" ;;
exact_102400) run_updater updater; expect_refused "download too small: 102400 bytes" ;;
installer)
  # Another program of the publisher runs as an installer; the player stays.
  export TAVRIN_STANDIN_INSTALLER_LOG
  TAVRIN_STANDIN_INSTALLER_LOG="$(windows_path "$session/installer.log")"
  run_updater updater
  [[ "$exit_code" == 0 ]] || fail "exit code $exit_code: $(cat "$session/updater.out")"
  for _ in $(seq 1 300); do
    [[ -s "$session/installer.log" ]] && break
    sleep 0.1
  done
  grep -q '\\\.Tavrin\.installer-[^\\]*\\download\.exe' "$session/installer.log" ||
    fail "the installer did not run: $(cat "$session/installer.log" 2>&1)"
  expect_old_kept
  [[ ! -e "$backup" ]] || fail "a backup was made"
  ;;
stale_backup)
  # A backup an earlier run left makes every attempt fail; the old player
  # started again removes it, so the next update can go through.
  echo "left by an earlier update" >"$backup"
  run_updater updater
  [[ "$exit_code" == 1 ]] || fail "exit code $exit_code: $(cat "$session/updater.out")"
  [[ $(grep -c "Backup already exists" "$session/updater.out") == 15 ]] ||
    fail "attempts: $(cat "$session/updater.out")"
  expect_old_kept
  expect_player_started
  expect_no_leftovers
  ;;
two_updaters)
  # The platform answers the download slowly; a second updater of the same
  # folder gives way at once.
  updater_arguments 0
  start_logged first wine "$install_dir/tavrin-updater.exe" "${updater_args[@]}"
  first=$last_pid
  probe wait "$progress" 60 >/dev/null || fail "no updater window"
  run_updater second
  [[ "$exit_code" == 1 ]] || fail "second updater: exit code $exit_code"
  grep -q "another update of .* is running" "$session/second.out" ||
    fail "second updater: $(cat "$session/second.out")"
  wait_for_exit "$first" 120
  [[ "$exit_code" == 0 ]] || fail "first updater: exit code $exit_code: $(cat "$session/first.out")"
  expect_new_in_place
  expect_player_started
  expect_no_leftovers
  ;;
killed_between)
  # Stopped after the backup and before the new program takes its place: the
  # player is whole; its next start removes the backup.
  export TAVRIN_UPDATER_TEST_STOP=backup-made
  run_updater updater
  unset TAVRIN_UPDATER_TEST_STOP
  [[ "$exit_code" == 86 ]] || fail "exit code $exit_code: $(cat "$session/updater.out")"
  expect_old_kept
  [[ -e "$backup" ]] || fail "no backup at the stop"
  start_logged player wine "$program"
  expect_player_started
  grep -q "^Update: removed the backup an unfinished update left" <(tr -d '\r' <"$session/player.out") ||
    fail "player log: $(cat "$session/player.out")"
  expect_old_kept
  [[ ! -e "$backup" ]] || fail "the backup is still there"
  ;;
*)
  fail "unknown case $name"
  ;;
esac
echo "windows updater $name: passed"
