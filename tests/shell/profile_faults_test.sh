#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh, with TAVRIN_MIVORA_LOG outside
# /tmp. A damaged profile never crashes or hangs tavrin:
#   - a browser-data folder it cannot use (unwritable, with files where its
#     folders belong, or new on a full file system) stops start-up with the
#     web host's failure box, which names the stage and the error, and exit
#     code 1;
#   - an install whose web-process extension refuses its start data stops
#     with the same box once the first page would load, never a blank window;
#   - engine data that an earlier run left damaged is the engine's to repair,
#     and a disk that filled up since then is the engine's to live with: the
#     lesson shows;
#   - without a private $XDG_RUNTIME_DIR (unset, missing, or open to others)
#     the single-instance lock is kept in the private fallback folder, so one
#     player per session still holds; a fallback folder that is not private
#     either is refused (exit 1).
# tavrin runs as root held to file modes, as any user is.
source "$(dirname "$0")/shell_test_lib.sh"

# A /tmp of this test's own: the fallback lock folder /tmp/tavrin-<uid> is
# planted and inspected here without touching the machine's. A checkout or
# build folder under /tmp stays reachable: its top folder is bound back in.
private_tmp() {
  local kept=() path top
  for path in "$(realpath "$(dirname "$0")")" "$TAVRIN_BIN" "$TAVRIN_MIVORA_BIN" \
    "$TAVRIN_MIVORA_LOG" "$TAVRIN_CLOSE_WINDOW"; do
    [[ $path == /tmp/?* ]] || continue
    top="/tmp/$(cut -d/ -f3 <<<"$path")"
    [[ " ${kept[*]} " == *" $top "* ]] || kept+=("$top")
  done
  local hold
  hold="$(mktemp -d /dev/shm/tavrin-tmp-hold.XXXXXX)" || return 1
  mount --bind /tmp "$hold" || return 1
  mount -t tmpfs -o mode=1777 tavrin-test-tmp /tmp || return 1
  for top in "${kept[@]}"; do
    mkdir -p "$top" && mount --bind "$hold/${top#/tmp/}" "$top" || return 1
  done
}
private_tmp || fail "cannot mount a private /tmp"
start_session
: >"$TAVRIN_MIVORA_LOG"

readonly lesson_path=/content/sample-lesson.pdf
runtime="Evergreen $(pkg-config --modversion webkit2gtk-4.1)" || fail "no engine version"
readonly runtime
link="$("$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link lesson-pdf \
  --server https://learn.mivora.example)" || fail "cannot mint a link"
readonly link

lessons_shown() {
  jq -s "[.[] | select(.path == \"$lesson_path\")] | length" "$TAVRIN_MIVORA_LOG"
}

# A home of its own: data, configuration and runtime folders.
new_home() { # name
  export HOME="$session/$1"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$HOME/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR" ||
    fail "cannot create the home $1"
  data="$XDG_DATA_HOME/Tavrin"
  browser_data="$data/WebView2Data_Player_Evergreen_Env5"
}

# Starts tavrin with the link, its output in $session/<name>.out; the
# arguments are env's (VAR=value, -u VAR). Sets pid.
start_player() { # name [env arguments...]
  local name="$1"
  shift
  shown_before="$(lessons_shown)"
  start_logged "$name" env "$@" "${held_to_file_modes[@]}" "$TAVRIN_BIN" "$link"
  pid=$last_pid
}

wait_for_lesson() { # name
  local deadline=$((SECONDS + 60))
  until (($(lessons_shown) > shown_before)); do
    kill -0 "$pid" 2>/dev/null || fail "$1: tavrin ended early: $(cat "$session/$1.out")"
    ((SECONDS < deadline)) || fail "$1: no lesson: $(cat "$session/$1.out")"
    sleep 0.2
  done
}

expect_lesson() { # name
  wait_for_lesson "$1"
  close_player_window "$pid" "$1"
}

expect_host_failure() { # name code stage
  local box text expected
  box="$(wait_for_window '^WebView2 Error$' "$pid" 60)" ||
    fail "$1: no failure box: $(cat "$session/$1.out")"
  text="$(box_text "$box")" || fail "$1: the box's text cannot be copied"
  expected="WebView2 Error
Failed to initialize WebView2.

WebView2 initialization failed. First=$2 at $3; last=$2 at $3; runtime=$runtime; lastUserData=$browser_data"
  [[ "$text" == "$expected" ]] || fail "$1: the box reads: $text"
  answer_box "$box"
  wait_for_exit "$pid" 20
  [[ "$exit_code" == 1 ]] || fail "$1: exit code $exit_code after the failure box"
  (($(lessons_shown) == shown_before)) || fail "$1: a lesson was loaded"
}

# --- A browser-data folder that cannot be used ---------------------------------------
# What each case does to a fresh profile.
data_read_only() { mkdir -p "$data" && chmod 500 "$data"; }
browser_data_read_only() { mkdir -p "$browser_data" && chmod 500 "$browser_data"; }
data_is_a_file() { echo "left by an older version" >"$data"; }
browser_data_is_a_file() { mkdir -p "$data" && echo "left by an older version" >"$browser_data"; }
lock_is_a_folder() { mkdir -p "$browser_data/tavrin.lock"; }
write_test_is_a_folder() { mkdir -p "$browser_data/.mivora_write_test"; }
content_rules_is_a_file() { mkdir -p "$browser_data" && echo "garbage" >"$browser_data/ContentRules"; }

# case | failure code | stage
cases=(
  "data_read_only|0x8007000D|CreateUserDataFolder"
  "browser_data_read_only|0x8007000D|UserDataFolderWriteTest"
  "data_is_a_file|0x80070014|CreateUserDataFolder"
  "browser_data_is_a_file|0x80070014|CreateUserDataFolder"
  "lock_is_a_folder|0x80070015|CreateEnvironmentCall"
  "write_test_is_a_folder|0x80070015|UserDataFolderWriteTest"
  "content_rules_is_a_file|0x80004005|CreateEnvironmentCallback"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name code stage <<<"$entry"
  new_home "$name"
  "$name" || fail "$name: cannot prepare the profile"
  start_player "$name"
  expect_host_failure "$name" "$code" "$stage"
done

# A full file system. With nothing of the browser data there yet, the engine
# cannot start; a profile that an earlier run wrote keeps working when the
# disk fills up later.
new_home full-disk
mkdir -p "$data" && mount -t tmpfs -o size=8m tavrin-full-disk "$data" ||
  fail "cannot mount a small file system"
fill_disk() { dd if=/dev/zero of="$data/filler" bs=64k 2>/dev/null; }
fill_disk
start_player full-disk-fresh
expect_host_failure full-disk-fresh 0x80004005 CreateEnvironmentCallback
rm -rf "${browser_data:?}" "$data/filler"
start_player full-disk-first
expect_lesson full-disk-first
fill_disk
start_player full-disk-later
expect_lesson full-disk-later
umount "$data"

# --- Engine data left damaged: every file an earlier run wrote holds garbage, and
# two of its folders are files -------------------------------------------------------
new_home damaged-engine-data
start_player damaged-first
expect_lesson damaged-first
damaged=0
while IFS= read -r -d '' file; do
  head -c 4096 /dev/urandom >"$file" && ((++damaged))
done < <(find "$browser_data" -type f ! -name tavrin.lock -print0)
((damaged >= 5)) || fail "the first run wrote only $damaged files"
for folder in storage mediakeys; do
  rm -rf "${browser_data:?}/$folder" && echo "garbage" >"$browser_data/$folder"
done
start_player damaged
expect_lesson damaged

# --- An install whose web-process extension loads but refuses its start data ---------
# Nothing can be policed, so nothing loads: the failure box, not a blank window.
new_home refusing-extension
copy_player "$session/refusing-install"
cp "$TAVRIN_REFUSING_EXTENSION" "$session/refusing-install/lib/tavrin/web-extensions/libtavrin-web-extension.so" ||
  fail "cannot put the refusing extension in place"
TAVRIN_BIN="$session/refusing-install/bin/tavrin" start_player refusing-extension
expect_host_failure refusing-extension 0x80004005 CreateEnvironmentCallback

# --- No private $XDG_RUNTIME_DIR ---------------------------------------------------
new_home runtime-dir
fallback="/tmp/tavrin-$(id -u)"
open_folder="$session/open-runtime-dir"
mkdir -p "$open_folder" && chmod 1777 "$open_folder" || fail "cannot create $open_folder"
start_player open-runtime-dir XDG_RUNTIME_DIR="$open_folder"
first_pid=$pid
wait_for_lesson open-runtime-dir
# Every other start of the session finds that player's lock.
for variant in "unset|-u XDG_RUNTIME_DIR" "missing|XDG_RUNTIME_DIR=$session/no-such-folder"; do
  IFS='|' read -r name environment <<<"$variant"
  # shellcheck disable=SC2086
  start_player "runtime-dir-$name" $environment
  box="$(wait_for_window '^Tavrin$' "$pid" 60)" ||
    fail "runtime dir $name: no already-running box: $(cat "$session/runtime-dir-$name.out")"
  answer_box "$box"
  wait_for_exit "$pid" 20
  [[ "$exit_code" == 0 ]] || fail "runtime dir $name: exit code $exit_code after the box"
done
[[ -z "$(find "$open_folder" -name 'MivoraPlayer*')" ]] ||
  fail "the lock went to a folder open to others: $(ls -l "$open_folder")"
[[ "$(stat -c %a "$fallback")" == 700 ]] || fail "fallback folder: $(stat -c %a "$fallback")"
pid=$first_pid
close_player_window "$pid" open-runtime-dir
# Released with its player.
start_player runtime-dir-after -u XDG_RUNTIME_DIR
expect_lesson runtime-dir-after

# A fallback folder someone else made, open to all, is not used.
rm -rf "$fallback" && mkdir -m 777 "$fallback" || fail "cannot plant $fallback"
start_player planted-fallback -u XDG_RUNTIME_DIR
wait_for_exit "$pid" 20
[[ "$exit_code" == 1 ]] || fail "planted fallback: exit code $exit_code"
[[ -z "$(find "$fallback" -name 'MivoraPlayer*')" ]] || fail "the lock went to the planted folder"
echo "profile faults: passed"
