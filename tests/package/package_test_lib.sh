# Helpers for the tests of installed players; source it after
# ../shell/shell_test_lib.sh, inside tools/sandbox/run-in-sandbox.sh.

# Opens a minted PDF lesson with the given player: its window comes up, the
# web view requests the PDF from the platform, and closing the window ends the
# player with 0.
pdf_requests() {
  local count
  count="$(grep -c '"/content/sample-lesson.pdf"' "$TAVRIN_MIVORA_LOG" 2>/dev/null)"
  echo "${count:-0}"
}

open_lesson() { # player name
  local player="$1" name="$2" before
  before="$(pdf_requests)"
  local link
  link="$("$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link lesson-pdf \
    --server https://learn.mivora.example)" || fail "cannot mint a link"
  start_logged "$name" "$player" "$link"
  local pid=$last_pid window
  window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$pid" 60)" ||
    fail "$name: no player window: $(cat "$session/$name.out")"
  local deadline=$((SECONDS + 60))
  until (($(pdf_requests) > before)); do
    ((SECONDS < deadline)) || fail "$name: the PDF was never requested: $(cat "$session/$name.out")"
    sleep 0.2
  done
  "$TAVRIN_CLOSE_WINDOW" "$window" || fail "$name: cannot close the player window"
  wait_for_exit "$pid" 20
  [[ "$exit_code" == 0 ]] || fail "$name: exit code $exit_code after closing"
}

# The files of an install below its root, one relative path a line, sorted.
installed_files() { # root
  (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}

# What every install holds, relative to its root.
expected_install="bin/tavrin
lib/tavrin/gio-modules/libtavrin-tls-pins.so
lib/tavrin/tavrin-dialog
lib/tavrin/tavrin-updater
lib/tavrin/web-extensions/libtavrin-web-extension.so
share/applications/corvela.desktop
share/doc/tavrin/copyright
share/icons/hicolor/128x128/apps/tavrin.png
share/icons/hicolor/16x16/apps/tavrin.png
share/icons/hicolor/256x256/apps/tavrin.png
share/icons/hicolor/32x32/apps/tavrin.png
share/icons/hicolor/48x48/apps/tavrin.png
share/icons/hicolor/64x64/apps/tavrin.png
share/tavrin/lang/ar.json
share/tavrin/lang/en.json
share/tavrin/splash.png"
