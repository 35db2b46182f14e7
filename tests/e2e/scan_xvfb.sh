#!/usr/bin/env bash
# The "Scan" window in a real X server under openbox (rotation --step): a
# "Draw" at -10, then its rows gone over from the keyboard: the drawing
# window shows, pixel for pixel, what rotation-render --rows N makes, a row
# back and on again; a click on the picture explains the pixel as of that
# row. With SCAN_SHOTS=DIR, screenshots of the screen go there.
#
# usage: scan_xvfb.sh ROTATION RENDER X11PROBE
# Exit 77 (skipped) only when Xvfb or openbox is missing or cannot start.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rotation=$1
render=$2
probe=$3
shots=${SCAN_SHOTS:-}

start_openbox_session 1600x1000x24 Xvfb openbox xdotool xprop

for n in 500 326 325; do
  "$render" -a -10 --rows $n -o "$work/rows-$n.png" || fail "rotation-render --rows $n failed"
done
shows() { "$probe" compare "$draw" 0 0 500 500 "$1" >"$work/compare.log" 2>&1; }
shows_soon() { # picture, what
  for _ in $(seq 100); do shows "$1" && return 0; sleep 0.05; done
  fail "$2: $(cat "$work/compare.log")"
}
shot() { [[ -z $shots ]] || import -window root "$shots/$1.png"; }

"$rotation" --step >"$work/app.log" 2>&1 &
app_pid=$!
draw=$(find_window "Using of the Rotation") || fail "the drawing window did not appear"
panel=$(find_window "Control Panel") || fail "the control panel did not appear"
scan=$(find_window "Scan") || fail "no \"Scan\" window with --step"
sleep 0.5 # openbox's frames settle
# Its frame below the picture, clear of it.
read -r _ dy _ dh <<<"$(client "$draw")"
sy=$(xwininfo -id "$scan" | awk '/Absolute upper-left Y/ {print $NF}')
stop=$(xprop -id "$scan" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d , | awk '{print $3}')
[[ -n $stop ]] || fail "openbox told no frame of the \"Scan\" window"
((sy - stop >= dy + dh)) || fail "the \"Scan\" window's frame (top $((sy - stop))) is over the picture (down to $((dy + dh - 1)))"
echo "the \"Scan\" window's frame is below the picture (its top $((sy - stop)), the picture's foot $((dy + dh - 1)))"
xdotool mousemove --window "$panel" 59 95 click --repeat 3 1 sleep 0.2 key ctrl+a type -- -10
xdotool mousemove --window "$panel" 43 23 click 1 # "Draw"
shows_soon "$work/rows-500.png" "the Draw at -10 never ended"

# Home, 32 pages and 6 rows on: row 326, where the scan first reads a copy.
xdotool windowactivate --sync "$scan" 2>/dev/null || xdotool windowfocus --sync "$scan"
xdotool key --window "$scan" Home
xdotool key --window "$scan" --repeat 32 --delay 20 Next
xdotool key --window "$scan" --repeat 6 --delay 20 Right
shows_soon "$work/rows-326.png" "the drawing window is not the picture after row 326"
shot fan-minus10-paused-row326
xdotool key --window "$scan" Left
shows_soon "$work/rows-325.png" "a row back is not the picture after row 325"
shot fan-minus10-row325-back
xdotool key --window "$scan" Right
shows_soon "$work/rows-326.png" "a row on again is not the picture after row 326"
echo "rows 326, 325 and 326 again shown as rotation-render --rows makes them"

# A step's time, key to screen, as this script sees it (xdotool and the
# probe included): said, not checked.
start=$(date +%s%N)
xdotool key --window "$scan" Left
for _ in $(seq 200); do shows "$work/rows-325.png" && break; done
echo "a row back on the screen within $((($(date +%s%N) - start) / 1000000)) ms (key to probe, upper bound)"
xdotool key --window "$scan" Right
shows_soon "$work/rows-326.png" "a row on again"

xdotool mousemove --window "$draw" 204 354 click 1
explain=$(find_window "Explain") || fail "no explain window after a click on the picture"
sleep 1
shot fan-minus10-row326-explained
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
exit 0
