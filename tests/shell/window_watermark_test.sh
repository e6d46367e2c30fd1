#!/usr/bin/env bash
# Runs inside tools/sandbox/run-in-sandbox.sh. The player window draws the
# learner's watermark over lessons that have one, out of the page's reach: a
# lesson page that hides the page's watermark by style and covers the window
# still shows it, in the place and size the page's own would have, following
# the window's size; clicks and keys go through it to the page. A direct page
# gets none. Read from screenshots of the real window.
source "$(dirname "$0")/shell_test_lib.sh"

start_session
origin=https://learn.mivora.example
mint() { "$TAVRIN_MIVORA_BIN" mint --credential learner-1042 --link "$1" \
  --server "$origin" || fail "cannot mint $1"; }
log=$TAVRIN_MIVORA_LOG

# The watermark's red at 15% over the pages' white (and its anti-aliased
# edges); grey text and buttons are not reddish.
reddish='(r-g>0.06 && abs(g-b)<0.04 && r>0.7)'

# A picture of the window as it shows now.
shot() { # window name
  import -window "$1" "$session/$2.png" || fail "cannot take $2"
}

# How many pixels of the picture are reddish, and their box (WxH+X+Y).
red_of() { # name
  convert "$session/$1.png" -fx "$reddish" -format '%[fx:round(mean*w*h)] %@' info: 2>/dev/null
}

# Opens a link in the player; waits until the page is there and has drawn.
open_player() { # label link page-path
  start_logged "$1" "$TAVRIN_BIN" "$2"
  pid=$last_pid
  window="$(wait_for_window '^Tavrin V 4\.15\.0$' "$pid" 60)" ||
    fail "$1: no player window: $(cat "$session/$1.out")"
  wait_for_logged "$log" ".path == \"$3\"" 60 || fail "$1: $3 never requested"
  sleep 3
}

close_player() { # label
  close_player_window "$pid" "$1"
}

# The reddish box of a picture as four numbers: width height x y.
box_of() { # red_of-output
  local box=${1#* }
  box=${box//[x+]/ }
  echo "$box"
}

near() { # a b tolerance
  (($1 - $2 <= $3 && $2 - $1 <= $3))
}

# --- The page's own watermark drawn in the window's place: the reference -------
open_player reference "$(mint "$origin/content/lesson/watermark-reference.html")" \
  /content/lesson/watermark-reference.html
shot "$window" reference
read -r _ reference_box <<<"$(red_of reference)"
read -r rw rh rx ry <<<"$(box_of "x $reference_box")"
((rw > 300 && rh > 100)) || fail "the reference page shows no watermark: $reference_box"
close_player reference

# --- A PDF lesson whose page hides its watermark and covers the window ---------
open_player pdf "$(mint lesson-pdf-hostile)" /content/lesson/hostile.html
shot "$window" pdf
read -r count pdf_box <<<"$(red_of pdf)"
((count > 2000)) || fail "pdf: no watermark on the hostile page ($count reddish pixels)"
read -r w h x y <<<"$(box_of "x $pdf_box")"
# Where and as large as the page's would be (fonts are the same; the two
# renderers place glyphs a few pixels apart).
for pair in "$w $rw" "$h $rh" "$x $rx" "$y $ry"; do
  near $pair 16 || fail "pdf: watermark at $pdf_box, the page's at $reference_box"
done

# A click on the watermark's text reaches the page's button under it, a key
# the page.
xdotool mousemove --window "$window" 640 360 click 1 || fail "cannot click"
wait_for_logged "$log" '.path == "/content/lesson/pressed"' 20 ||
  fail "pdf: the click through the watermark did not reach the page"
xdotool windowfocus "$window" 2>/dev/null
xdotool key --clearmodifiers k
wait_for_logged "$log" '.path == "/content/lesson/key-k"' 20 ||
  fail "pdf: the key did not reach the page"

# Resized, the watermark stays centred and scales with the window's width.
xdotool windowsize "$window" 900 600 || fail "cannot resize"
wait_for_geometry "$window" 'Geometry: 900x600' >/dev/null
sleep 1
shot "$window" pdf-small
read -r _ small_box <<<"$(red_of pdf-small)"
read -r sw sh sx sy <<<"$(box_of "x $small_box")"
near $((sx + sw / 2)) 450 8 && near $((sy + sh / 2)) 300 8 ||
  fail "pdf: resized, the watermark is not centred: $small_box"
near $((sw * 1280)) $((w * 900)) $((w * 900 / 20)) ||
  fail "pdf: resized to 900 wide, the watermark is $sw wide (was $w at 1280)"
close_player pdf

# --- The same page framed by the embed page ------------------------------------
open_player html "$(mint lesson-html-hostile)" /content/lesson/hostile.html
shot "$window" html
read -r count html_box <<<"$(red_of html)"
((count > 2000)) || fail "html: no watermark over the framed page ($count reddish pixels)"
# One layer of red: the embed page's own watermark, at the same place,
# would double it where they overlap. Read on the white below the page's
# button, where red over grey letters does not count.
faintest="$(convert "$session/html.png" -crop 1280x279+0+441 -fx "$reddish ? g : 1" \
  -format '%[fx:round(minima*255)]' info:)"
((faintest >= 205)) || fail "html: the watermark is drawn twice (green down to $faintest)"
xdotool mousemove --window "$window" 640 360 click 1 || fail "cannot click"
pressed() { jq -s '[.[] | select(.path == "/content/lesson/pressed")] | length' "$log"; }
deadline=$((SECONDS + 20))
until (($(pressed) >= 2)); do
  ((SECONDS < deadline)) || fail "html: the click through the watermark did not reach the page"
  sleep 0.2
done
close_player html

# --- A direct page gets no watermark of the window -----------------------------
open_player direct "$(mint "$origin/content/lesson/hostile.html")" /content/lesson/hostile.html
shot "$window" direct
read -r count _ <<<"$(red_of direct)"
((count == 0)) || fail "direct: the window drew a watermark ($count reddish pixels)"
close_player direct

echo "window watermark: passed"
