#!/usr/bin/env bash
# One case of the updater tests, inside its own sandbox (updater_test.sh
# starts it with the platform offering the case's download):
#   updater_case.sh <case> <download url>
# Each case ends with the installed player either intact and started again,
# or replaced by the new version and that started; never neither.
source "$TAVRIN_SHELL_TEST_LIB"

name=$1
url=$2
fixtures=$TAVRIN_UPDATE_FIXTURES
keys=$TAVRIN_TEST_KEYS
readonly prompt='^Tavrin - Update Required / '
readonly progress='^Update in Progress / '

# Programs started from the session's folders (restarted players, updaters,
# the installer) are not children of this shell: end them by their program.
read_only_mounts=()
stop_session_programs() {
  local status=$? p exe mount
  if ((status != 0)) && [[ -n "$session" ]]; then
    for p in "$session"/*.out "$session/xvfb.log"; do
      [[ -s "$p" ]] && printf -- '--- %s\n%s\n' "${p##*/}" "$(cat "$p")" >&2
    done
  fi
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [[ "$exe" == "$session"/* ]] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  # Lazily: the programs just killed may not have let go of the folder yet.
  for mount in "${read_only_mounts[@]}"; do umount -l "$mount"; done
  cleanup
}
trap stop_session_programs EXIT

# Every sandbox's X server takes display :0, whose socket file and compiled
# keymap would be shared between cases running side by side; this sandbox
# (its own mount namespace) gets its own.
mkdir -p -m 1777 /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && mount -t tmpfs tmpfs /var/lib/xkb ||
  fail "cannot give the X server private folders"
start_session
apps="$session/apps"
target="$apps/tavrin"
[[ "$name" == awkward_path ]] && target="$apps/Learner's apps/تافرين player"
mkdir -p "$(dirname "$target")"
cp -a "$fixtures/installed" "$target"
old_inode=$(stat -c %i "$target/bin/tavrin")

note() { printf '%s: %s\n' "$name" "$*"; }

# --- What the cases observe ---------------------------------------------------

# Version of the bundle at the target, once it verifies as a whole under the
# test key.
bundle_version() {
  local out
  out=$("$TAVRIN_BUNDLE_BIN" verify "$target" --public-key "$keys/update-test.pub" 2>&1) ||
    fail "the target does not verify: $out"
  sed -n 's/^tavrin \([0-9.]*\): .*/\1/p' <<<"$out"
}

# Polls until the command succeeds; fails the test after the time limit.
poll_until() { # seconds message command...
  local deadline=$((SECONDS + $1)) message=$2
  shift 2
  until "$@"; do
    ((SECONDS < deadline)) || fail "$message"
    sleep 0.1
  done
}
not() { ! "$@"; }

program_runs() { # path
  local p
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/exe" 2>/dev/null)" == "$1" ]] && ! process_gone "${p#/proc/}" && return 0
  done
  return 1
}

# Waits for a player started from the target's program (not one of the pids
# given) and prints its pid.
wait_for_started_player() { # seconds [pids to ignore...]
  local deadline=$((SECONDS + $1)) p pid
  shift
  while ((SECONDS < deadline)); do
    for p in /proc/[0-9]*; do
      pid=${p#/proc/}
      [[ "$(readlink "$p/exe" 2>/dev/null)" == "$target/bin/tavrin" ]] || continue
      [[ " $* " == *" $pid "* ]] && continue
      process_gone "$pid" && continue
      echo "$pid"
      return 0
    done
    sleep 0.1
  done
  return 1
}

expect_old_restarted() { # [pids to ignore...]
  [[ "$(bundle_version)" == 4.15.0 ]] || fail "the installed player was changed"
  [[ "$(stat -c %i "$target/bin/tavrin")" == "$old_inode" ]] || fail "bin/tavrin was replaced"
  wait_for_started_player 120 "$@" >/dev/null || fail "the old player was not started again"
}

expect_new_started() {
  [[ "$(bundle_version)" == 4.16.0 ]] || fail "the new player is not in place"
  [[ -x "$target/bin/tavrin" && "$(cat "$target/release.txt")" == 4.16.0 ]] ||
    fail "the new files are not in place"
  [[ "$(stat -c %a "$target/bin/tavrin")" == 755 ]] || fail "bin/tavrin lost its mode"
  wait_for_started_player 120 >/dev/null || fail "the new player was not started"
}

# Nothing of the update is left beside the target.
expect_no_leftovers() {
  local left
  left=$(find "$(dirname "$target")" -mindepth 1 -maxdepth 1 -name '.*.update-*')
  [[ -z "$left" ]] || fail "left behind: $left"
  [[ ! -e "$target.old_bak" ]] || fail "the backup was left behind"
}

# Requests of the download path (without its query) in the platform's log.
download_requests() { # path
  jq -c --arg p "$1" 'select(.path == $p)' "$TAVRIN_MIVORA_LOG"
}

# --- Driving the player and the updater --------------------------------------

# Starts the installed player, consents to the offered update and waits for
# the player to hand over and exit. Sets player_pid.
hand_over_from_player() {
  start_logged player "$target/bin/tavrin"
  player_pid=$last_pid
  local box
  box=$(wait_for_window "$prompt" "$player_pid" 120) ||
    fail "no update prompt: $(cat "$session/player.out")"
  answer_box "$box"
  wait_for_exit "$player_pid" 60
  [[ "$exit_code" == 0 ]] || fail "the player ended with $exit_code: $(cat "$session/player.out")"
}

# The updater the player started, found by its window; sets updater_window,
# updater_pid and updater_start (its start in clock ticks since boot).
find_updater() {
  updater_window=$(wait_for_window "$progress" "" 120) || fail "no updater window"
  updater_pid=$(xdotool getwindowpid "$updater_window") || fail "the updater window has no pid"
  updater_start=$(awk '{ print $22 }' "/proc/$updater_pid/stat" 2>/dev/null) ||
    fail "the updater ended before it was seen"
  [[ "$(readlink "/proc/$updater_pid/exe")" == "$target/lib/tavrin/tavrin-updater" ]] ||
    fail "the window is not the installed updater's"
}

# While the updater runs, its window is 440 x 200 (a long status must not
# grow it). Once the window is gone its id may name another program's window.
watch_window_size() {
  local geometry
  while geometry=$(xdotool getwindowgeometry "$updater_window" 2>/dev/null) &&
    [[ "$(xdotool getwindowpid "$updater_window" 2>/dev/null)" == "$updater_pid" ]]; do
    [[ "$geometry" == *"Geometry: 440x200"* ]] || fail "the updater window became: $geometry"
    sleep 0.2
  done
}

# Waits for the updater to end; sets updater_seconds to how long it ran.
wait_until_updater_gone() { # seconds
  wait_until_gone "$updater_pid" "$1" || fail "the updater still runs after $1 s"
  updater_seconds=$(awk -v start="$updater_start" -v ticks="$(getconf CLK_TCK)" \
    '{ print int($1 - start / ticks) }' /proc/uptime)
}

# The arguments the player would give, for starting the updater directly.
updater_arguments() { # pid
  updater_args=(--pid "$1" --target "$target" --executable "$target/bin/tavrin"
    --url "$url?_t=1" --app Tavrin
    --title "Update in Progress / جاري تحديث التطبيق"
    --downloading $'Downloading latest version... Please wait.\nجاري تحميل الإصدار الجديد... يرجى الانتظار...'
    --retrying $'Retrying download...\nجاري إعادة محاولة التنزيل...'
    --installing $'Installing update and restarting...\nجاري تثبيت التحديث وإعادة التشغيل...'
    --failed $'Update failed: download, signature verification, or installation could not be completed.\nفشل التحديث: تعذر إكمال التنزيل أو التحقق من التوقيع أو التثبيت.')
}

# Makes a folder read-only for everyone, root included (this runs in the
# sandbox's own mount namespace).
make_read_only() { # folder
  mount --bind "$1" "$1" && read_only_mounts+=("$1") && mount -o remount,bind,ro "$1" ||
    fail "cannot make $1 read-only"
}

# --- The cases ----------------------------------------------------------------

path_of_url=/${url#https://*/}
case "$name" in
  good | awkward_path)
    chmod 0750 "$target"
    hand_over_from_player
    find_updater
    if [[ "$name" == good ]]; then
      geometry=$(wait_for_geometry "$updater_window" "Geometry: 440x200")
      [[ "$geometry" =~ Position:\ 420,412.*Geometry:\ 440x200 ]] ||
        fail "updater window not 440x200 centred: $geometry"
    fi
    wait_until_updater_gone 240
    expect_new_started
    expect_no_leftovers
    [[ "$(stat -c %a "$target")" == 750 ]] || fail "the folder's mode changed"
    request=$(download_requests "$path_of_url")
    [[ $(wc -l <<<"$request") == 1 ]] || fail "expected one download: $request"
    jq -e '(.query | test("^_t=[0-9]+$")) and
           .headers["user-agent"] == "Mozilla/5.0 (X11; Linux x86_64) MivoraUpdater" and
           .headers["cache-control"] == "no-cache, no-store, must-revalidate" and
           .headers.pragma == "no-cache" and .headers.expires == "0"' <<<"$request" >/dev/null ||
      fail "download request: $request"
    ;;

  retry_succeeds)
    hand_over_from_player
    find_updater
    wait_until_updater_gone 240
    expect_new_started
    expect_no_leftovers
    [[ "$(download_requests "$path_of_url" | jq -r .status | tr '\n' ' ')" == "503 200 " ]] ||
      fail "expected a failed and a successful download: $(download_requests "$path_of_url")"
    ;;

  bad_signature | other_key | truncated | exact_102400 | fails_twice | unsigned_installed)
    [[ "$name" == unsigned_installed ]] && rm "$target/manifest.sig"
    hand_over_from_player
    find_updater
    watch_window_size
    wait_until_updater_gone 240
    ((updater_seconds >= 3)) || fail "the failure was not shown for 3 s"
    if [[ "$name" == unsigned_installed ]]; then
      [[ "$(stat -c %i "$target/bin/tavrin")" == "$old_inode" ]] || fail "bin/tavrin was replaced"
      [[ "$(jq -r .version "$target/manifest.json")" == 4.15.0 ]] || fail "the manifest changed"
      wait_for_started_player 120 >/dev/null || fail "the old player was not started again"
    else
      expect_old_restarted
    fi
    expect_no_leftovers
    count=$(download_requests "$path_of_url" | wc -l)
    case "$name" in
      exact_102400 | fails_twice) [[ "$count" == 2 ]] || fail "expected a retry, saw $count downloads" ;;
      *) [[ "$count" == 1 ]] || fail "expected one download, saw $count" ;;
    esac
    ;;

  installer)
    # The updater's window may come and go between two looks: the installer
    # starts right after the download verifies.
    hand_over_from_player
    poll_until 120 "the installer did not run" test -s "$HOME/installer-ran"
    [[ "$(cut -d' ' -f2 <"$HOME/installer-ran")" == "$apps"/.tavrin.installer-*/tavrin-setup-1.0.0/bin/tavrin-setup ]] ||
      fail "installer started from $(cat "$HOME/installer-ran")"
    [[ "$(bundle_version)" == 4.15.0 && "$(stat -c %i "$target/bin/tavrin")" == "$old_inode" ]] ||
      fail "the installed player was changed"
    [[ ! -e "$target.old_bak" ]] || fail "a backup was made"
    poll_until 60 "the updater did not end after starting the installer" \
      not program_runs "$target/lib/tavrin/tavrin-updater"
    ;;

  plain_http)
    # Neither the updater nor the browser gets a download that is not https;
    # the player still makes way, as after any consent.
    record_browser
    hand_over_from_player
    sleep 1
    [[ ! -e "$session/opened" ]] || fail "opened in the browser: $(cat "$session/opened")"
    [[ -z "$(xdotool search --name "$progress" 2>/dev/null)" ]] || fail "an updater was started"
    [[ "$(bundle_version)" == 4.15.0 ]] || fail "the installed player was changed"
    ;;

  not_writable_browser)
    # A player this user cannot replace (as a system-wide package) hands the
    # download to the browser, not to the updater.
    record_browser
    make_read_only "$apps"
    hand_over_from_player
    poll_until 60 "the download was not opened in the browser" test -e "$session/opened"
    [[ "$(cat "$session/opened")" == "$url" ]] || fail "opened: $(cat "$session/opened")"
    [[ -z "$(xdotool search --name "$progress" 2>/dev/null)" ]] || fail "an updater was started"
    [[ "$(bundle_version)" == 4.15.0 ]] || fail "the installed player was changed"
    ;;

  not_writable_swap)
    # The folder cannot be renamed (a read-only mount): every attempt fails.
    make_read_only "$target"
    updater_arguments 0
    started=$SECONDS
    start_logged updater "$target/lib/tavrin/tavrin-updater" "${updater_args[@]}"
    updater_pid=$last_pid
    wait_for_exit "$updater_pid" 240
    [[ "$exit_code" == 1 ]] || fail "updater exit $exit_code: $(cat "$session/updater.out")"
    ((SECONDS - started >= 19)) || fail "gave up after $((SECONDS - started)) s"
    [[ "$(grep -c 'replacement attempt .* failed' "$session/updater.out")" == 15 ]] ||
      fail "expected 15 attempts: $(cat "$session/updater.out")"
    expect_old_restarted
    expect_no_leftovers
    ;;

  player_keeps_running)
    # A player that never exits: waited for 10 s, then through the 15 attempts.
    start_logged player "$target/bin/tavrin"
    player_pid=$last_pid
    wait_for_window "$prompt" "$player_pid" 120 >/dev/null || fail "no update prompt"
    updater_arguments "$player_pid"
    started=$SECONDS
    start_logged updater "$target/lib/tavrin/tavrin-updater" "${updater_args[@]}"
    updater_pid=$last_pid
    wait_for_exit "$updater_pid" 240
    [[ "$exit_code" == 1 ]] || fail "updater exit $exit_code: $(cat "$session/updater.out")"
    ((SECONDS - started >= 29)) || fail "gave up after $((SECONDS - started)) s"
    grep -q 'attempt 15 failed: the player is still running' "$session/updater.out" ||
      fail "$(cat "$session/updater.out")"
    expect_old_restarted "$player_pid"
    expect_no_leftovers
    ;;

  stale_backup)
    mkdir "$target.old_bak"
    echo "left by an earlier run" >"$target.old_bak/note"
    hand_over_from_player
    find_updater
    wait_until_updater_gone 240
    ((updater_seconds >= 19)) || fail "gave up after $updater_seconds s"
    expect_old_restarted
    [[ "$(cat "$target.old_bak/note")" == "left by an earlier run" ]] || fail "the backup was touched"
    ;;

  two_updaters)
    # A second updater for the same folder leaves it to the first one.
    updater_arguments 0
    start_logged first "$target/lib/tavrin/tavrin-updater" "${updater_args[@]}"
    first_pid=$last_pid
    poll_until 60 "the first updater has not started downloading" \
      grep -q '^tavrin-updater: downloading' "$session/first.out"
    start_logged second "$target/lib/tavrin/tavrin-updater" "${updater_args[@]}"
    wait_for_exit "$last_pid" 60
    [[ "$exit_code" == 1 ]] && grep -q 'another update of .* is running' "$session/second.out" ||
      fail "second updater exit $exit_code: $(cat "$session/second.out")"
    ! process_gone "$first_pid" || fail "the first updater has ended too"
    wait_for_exit "$first_pid" 240
    [[ "$exit_code" == 0 ]] || fail "first updater exit $exit_code: $(cat "$session/first.out")"
    expect_new_started
    expect_no_leftovers
    [[ "$(download_requests "$path_of_url" | wc -l)" == 1 ]] || fail "the second updater downloaded"
    ;;

  killed_1 | killed_2 | killed_3)
    # The updater is killed at its first, second or third rename (the swap,
    # the backup name, the backup's removal), then started again as the
    # player had started it.
    hand_over_from_player
    find_updater
    mapfile -d '' -t command <"/proc/$updater_pid/cmdline"
    strace -p "$updater_pid" -e trace=renameat2 \
      -e inject=renameat2:signal=SIGKILL:when="${name#killed_}" -o "$session/strace.log" &
    started_pids+=($!)
    wait_until_updater_gone 240
    grep -q 'killed by SIGKILL' "$session/strace.log" ||
      fail "the updater was not killed at the rename: $(cat "$session/strace.log")"
    version=$(bundle_version)
    note "after the kill the target holds $version"
    start_logged rerun "$target/lib/tavrin/tavrin-updater" "${command[@]:1}"
    wait_for_exit "$last_pid" 240
    rerun_exit=$exit_code
    if [[ "$name" == killed_3 ]]; then
      # The previous bundle kept the backup name: the next update is refused,
      # and the player in place (already the new one) is started.
      [[ "$version" == 4.16.0 && "$rerun_exit" == 1 ]] ||
        fail "rerun exit $rerun_exit: $(cat "$session/rerun.out")"
      [[ "$(bundle_version)" == 4.16.0 ]] || fail "the new player is not in place"
      wait_for_started_player 120 >/dev/null || fail "no player was started"
    else
      [[ "$rerun_exit" == 0 ]] || fail "rerun exit $rerun_exit: $(cat "$session/rerun.out")"
      expect_new_started
      expect_no_leftovers
    fi
    ;;

  *) fail "unknown case $name" ;;
esac
note "passed"
