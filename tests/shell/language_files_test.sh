#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh with the platform offering a
# mandatory update. A language file beside the player that cannot be read
# (no permission, a pipe in its place) or is malformed leaves the built-in
# texts of its language; the other file's texts still apply, and the prompt
# comes up at once. A member that is not a text stops the loading there.
source "$(dirname "$0")/shell_test_lib.sh"

start_session
record_browser

readonly default_title="Update Required"
readonly default_message="A mandatory update is available. You must download the new version to continue."
readonly default_arabic_title="تحديث إجباري للتطبيق"
readonly default_arabic_message="تحديث إجباري متاح. يجب عليك تحميل الإصدار الجديد للمتابعة."
readonly arabic_title="عنوان من ملف اللغة"
readonly arabic_message="رسالة من ملف اللغة"
readonly arabic_file="{\"update_required_title\": \"$arabic_title\", \"update_required_message\": \"$arabic_message\"}"
readonly english_file='{"update_required_title": "Title from the file", "update_required_message": "Message from the file"}'

# What each case does to the English file of a player whose Arabic file has
# its own texts.
english_unreadable() { chmod 000 "$1/en.json"; }
english_cut_short() { printf '{"update_required_title": "Title fr' >"$1/en.json"; }
english_is_a_pipe() { rm "$1/en.json" && mkfifo "$1/en.json"; }
# Or to the Arabic file (read first): its second member is a number.
arabic_not_a_text() {
  printf '{"update_required_title": "%s", "update_required_message": 7}' "$arabic_title" \
    >"$1/ar.json"
}

# case | the prompt's title | its text
cases=(
  "english_unreadable|$default_title / $arabic_title|$default_message"$'\n'"$arabic_message"
  "english_cut_short|$default_title / $arabic_title|$default_message"$'\n'"$arabic_message"
  "english_is_a_pipe|$default_title / $arabic_title|$default_message"$'\n'"$arabic_message"
  "arabic_not_a_text|$default_title / $arabic_title|$default_message"$'\n'"$default_arabic_message"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' name title text <<<"$entry"
  text="${text%$'\n'}"
  root="$session/$name"
  copy_player "$root"
  lang="$root/share/tavrin/lang"
  printf '%s' "$arabic_file" >"$lang/ar.json" && printf '%s' "$english_file" >"$lang/en.json" &&
    "$name" "$lang" || fail "$name: cannot prepare the language files"

  start_logged "$name" "${held_to_file_modes[@]}" "$root/bin/tavrin"
  pid=$last_pid
  box="$(wait_for_window '^Tavrin - Update Required / ' "$pid" 60)" ||
    fail "$name: no update prompt: $(cat "$session/$name.out")"
  copied="$(box_text "$box")" || fail "$name: the prompt's text cannot be copied"
  [[ "$copied" == "Tavrin - $title"$'\n'"$text" ]] || fail "$name: the prompt reads: $copied"
  answer_box "$box"
  wait_for_exit "$pid" 20
  [[ "$exit_code" == 0 ]] || fail "$name: exit code $exit_code"
  echo "$name: passed"
done
echo "language files: passed"
