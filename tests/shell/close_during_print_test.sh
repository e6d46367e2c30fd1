#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh, under tests/print/with_cups.sh.
# The learner opens the printer dialog from the PDF lesson's print button,
# then closes the player window instead of answering it: tavrin ends at once
# with 0, the dialog goes with the window, and nothing is printed.
source "$(dirname "$0")/shell_test_lib.sh"

lpadmin -p Office -v "$TAVRIN_PDF_SINK_URI" -P "$TAVRIN_PDF_SINK_PPD" -E && lpadmin -d Office ||
  fail "cannot add the test printer"
start_session

link="$("$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link lesson-pdf \
  --server https://learn.mivora.example)" || fail "cannot mint the link"
start_logged player "$TAVRIN_BIN" "$link"
pid=$last_pid
window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$pid" 60)" || fail "no player window: $(cat "$session/player.out")"

# The round print button sits 24 px in from the bottom right corner; it is
# there once the lesson shows, so keep clicking where it is until the dialog
# opens.
dialog=""
deadline=$((SECONDS + 60))
while [[ -z "$dialog" ]] && ((SECONDS < deadline)); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH - 48)) $((HEIGHT - 48)) click 1
  dialog="$(wait_for_window '^Select Printer$' "$pid" 2)"
done
[[ -n "$dialog" ]] || fail "the printer dialog never opened: $(cat "$session/player.out")"

"$TAVRIN_CLOSE_WINDOW" "$window" || fail "cannot close the player window"
wait_for_exit "$pid" 5
[[ "$exit_code" == 0 ]] || fail "exit code $exit_code after closing the window: $(cat "$session/player.out")"

jobs="$(lpstat -W all -o 2>&1)"
[[ -z "$jobs" ]] || fail "a print job was made: $jobs"
compgen -G "$TAVRIN_CUPS_DIR/out/*.pdf" >/dev/null && fail "a document was printed"
echo "close during print: passed"
