#!/usr/bin/env bash
# A paced "Draw" in a real X server under openbox: the scan is spread out
# (well into it, the drawing window still shows the text alone), and during
# it "Exit", or closing the drawing window through the window manager, ends
# the program at once, with status 0, long before the scan would end; "Exit"
# also after the font chooser was opened and closed (which gives the control
# panel's widgets native windows of their own). A click held back during the
# scan reaches its control once the scan is over: "Colour copies by
# generation" in the explain window is ticked.
#
# usage: pace_xvfb.sh ROTATION RENDER X11PROBE
# Exit 77 (skipped) only when Xvfb or openbox is missing or cannot start.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rotation=$1
render=$2
probe=$3
# The scan takes this long; an end within `prompt` seconds is at once.
pace=60
prompt=10

# (room for the explain window beside the drawing window)
start_openbox_session 1600x1000x24 Xvfb openbox xdotool xprop

# Before the scan reaches the text (row 278 of 500), the picture is the
# text alone: what "Draw" leaves where the copy falls outside (180).
"$render" -a 180 -o "$work/text.png" || fail "rotation-render -a 180 failed"

# Before "Draw": nothing, or "Font" and Escape in the font chooser.
before_draw=
font_and_escape() {
  xdotool mousemove --window "$panel" 120 24 click 1 # "Font"
  local chooser
  chooser=$(find_window "Font") || fail "the font chooser did not appear"
  xdotool key --window "$chooser" Escape
  local closed=
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^Font\$" >/dev/null 2>&1 || { closed=yes; break; }
    sleep 0.1
  done
  [[ -n $closed ]] || fail "the font chooser did not close on Escape"
  # The panel active again before the next click: on a loaded machine the
  # window manager may still be handing the focus back when the chooser's
  # window is gone.
  for _ in $(seq 100); do
    [[ $(xdotool getactivewindow 2>/dev/null) == "$panel" ]] && return 0
    sleep 0.1
  done
}

# Starts rotation (its arguments and environment given), clicks "Draw" and
# waits until the drawing window shows the text: the scan has begun, paced.
start_paced_draw() {
  env "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  draw=$(find_window "Using of the Rotation") || fail "the drawing window did not appear"
  panel=$(find_window "Control Panel") || fail "the control panel did not appear"
  sleep 0.5 # openbox's frames settle
  [[ -z $before_draw ]] || $before_draw
  xdotool mousemove --window "$panel" 43 23 click 1 # "Draw"
  local shown=
  for _ in $(seq 300); do
    if "$probe" compare "$draw" 0 0 500 500 "$work/text.png" >"$work/compare.log" 2>&1; then
      shown=yes; break
    fi
    sleep 0.1
  done
  [[ -n $shown ]] || fail "the drawing window never showed the text: $(cat "$work/compare.log")"
}

# Waits for rotation to end; fails unless it ends with status 0 within
# `prompt` seconds.
ends_at_once() { # what
  local status
  for _ in $(seq $((prompt * 10))); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "$1: rotation still runs $prompt s later (the scan takes $pace)"
  wait "$app_pid"
  status=$?
  app_pid=
  [[ $status == 0 ]] || fail "$1: rotation ended with status $status"
  echo "$1 during a paced scan: rotation ended at once, status 0"
}

# "Exit", with a click on "Draw" held back before it (ROTATION_PACE).
start_paced_draw ROTATION_PACE=$pace "$rotation"
sleep 1
"$probe" compare "$draw" 0 0 500 500 "$work/text.png" >"$work/compare.log" 2>&1 ||
  fail "a second later the scan should still be above the text: $(cat "$work/compare.log")"
xdotool mousemove --window "$panel" 43 23 click 1 # "Draw" again: held
xdotool mousemove --window "$panel" 43 62 click 1 # "Exit"
ends_at_once "Exit"

# "Exit" after "Font" and Escape.
before_draw=font_and_escape
start_paced_draw "$rotation" --pace "$pace"
before_draw=
sleep 1
xdotool mousemove --window "$panel" 43 62 click 1 # "Exit"
ends_at_once "Exit after the font chooser"

# Closing the drawing window through the window manager (--pace).
start_paced_draw "$rotation" --pace "$pace"
"$probe" close "$draw" || fail "could not send the close request"
ends_at_once "Closing the drawing window"

# "Colour copies by generation" clicked during a paced "Draw" (the pointer
# goes there from "Draw"): once the scan is over the box is ticked, and the
# drawing window shows the picture by generation.
shows() { "$probe" compare "$draw" 0 0 500 500 "$1" >"$work/compare.log" 2>&1; }
"$render" -a -10 -o "$work/drawn.png" || fail "rotation-render -a -10 failed"
"$render" -a -10 --generations -o "$work/generations.png" || fail "rotation-render --generations failed"
"$rotation" --pace 4 >"$work/app.log" 2>&1 &
app_pid=$!
draw=$(find_window "Using of the Rotation") || fail "the drawing window did not appear"
panel=$(find_window "Control Panel") || fail "the control panel did not appear"
sleep 0.5 # openbox's frames settle
xdotool mousemove --window "$panel" 59 95 click --repeat 3 1 sleep 0.2 key ctrl+a type -- -10
xdotool mousemove --window "$panel" 43 23 click 1 # "Draw"
for _ in $(seq 200); do shows "$work/drawn.png" && break; sleep 0.1; done
shows "$work/drawn.png" || fail "the first paced Draw never ended at -10: $(cat "$work/compare.log")"
xdotool mousemove --window "$draw" 196 382 click 1
explain=$(find_window "Explain") || fail "no explain window after a click on the picture"
sleep 0.5
height=$(xwininfo -id "$explain" | awk '/^ *Height:/ {print $NF}')
xdotool mousemove --window "$panel" 43 23 click 1 # "Draw" again, paced
sleep 1
xdotool mousemove --window "$explain" 80 $((height - 20)) click 1 # on the box's words
shows "$work/drawn.png" && fail "the second Draw was over before the box was clicked"
for _ in $(seq 200); do shows "$work/generations.png" && break; sleep 0.1; done
shows "$work/generations.png" ||
  fail "the click on the box during the scan did not tick it: the drawing window is not by generation: $(cat "$work/compare.log")"
echo "a click on \"Colour copies by generation\" during a paced scan ticked the box once the scan was over"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
