#!/usr/bin/env bash
# End to end in a real X server: start rotation under an Xvfb of its own,
# check its two windows, type angles and click "Draw" as a person would,
# compare the drawing window with rotation-render pixel for pixel, close the
# windows and check that the program ended with status 0.
#
# usage: e2e_xvfb.sh MODE ROTATION RENDER X11PROBE, MODE one of
#   bare     no window manager: windows without frames
#   openbox  under the openbox window manager: frames, the explain window
#            beside the drawing window, focus after an error report,
#            minimizing (with the explain window open too) and closing
#            through the window manager (a screen of 1600 x 1000, room for
#            the explain window; its screenshot is left in the folder the
#            test runs in, e2e_openbox_explain.png)
#   twm      under twm, which frames windows without saying how (no
#            _NET_FRAME_EXTENTS): the windows placed once the frame shows
#   scale2   QT_SCALE_FACTOR=2 on a bare server: the picture 1000 x 1000,
#            every pixel a 2 x 2 block
# Exit 77 (skipped) only when Xvfb (or openbox) is missing or cannot start.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
mode=$1
rotation=$2
render=$3
probe=$4

work=$(mktemp -d) || { echo "FAIL: mktemp -d failed"; exit 1; }
xvfb_pid=
openbox_pid=
twm_pid=
app_pid=
clean_up_on_exit "$work" app_pid openbox_pid twm_pid xvfb_pid
fail() { echo "FAIL ($mode): $*"; [[ -f $work/app.log ]] && sed 's/^/  rotation: /' "$work/app.log"; exit 1; }

scale=1
screen=1024x768x24
case $mode in
  bare | twm) ;;
  openbox) screen=1600x1000x24 ;;
  scale2) scale=2 screen=1600x1200x24 ;;
  *) echo "usage: e2e_xvfb.sh bare|openbox|twm|scale2 ROTATION RENDER X11PROBE" >&2; exit 2 ;;
esac
tools=(Xvfb xdotool xwininfo xprop)
[[ $mode == openbox ]] && tools+=(import)
[[ $mode == openbox || $mode == twm ]] && tools+=("$mode")
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (run scripts/setup)"; exit 77; }
done

if ! start_xvfb "$work" "$screen"; then
  echo "SKIP: Xvfb could not start:"; sed 's/^/  /' "$work/xvfb.log"; exit 77
fi
export DISPLAY=$xvfb_display
if [[ $mode == openbox ]] && ! start_openbox "$work"; then
  echo "SKIP: openbox could not start:"; sed 's/^/  /' "$work/openbox.log"; exit 77
fi
if [[ $mode == twm ]] && ! start_twm "$work"; then
  echo "SKIP: twm could not start:"; sed 's/^/  /' "$work/twm.log" | head; exit 77
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE QT_SCALE_FACTOR

# (wait_for and client: lib.sh)
# The window manager's frame around it, as it says it: "LEFT RIGHT TOP BOTTOM".
extents() {
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  echo "${e:-0 0 0 0}"
}
# The window on the screen that holds it: the window manager's frame, or the
# window itself where nothing framed it.
toplevel() {
  local w=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ {print $4}')
  for _ in 1 2 3 4 5 6 7 8; do
    parent=$(xwininfo -id "$w" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [[ -z $parent || $((parent)) == $((root)) ]] && break
    w=$parent
  done
  echo "$w"
}
# The outer window, frame and border included: "X Y W H".
outer() {
  xwininfo -id "$(toplevel "$1")" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} /Border width:/ {b=$NF} END {print x, y, w + 2 * b, h + 2 * b}'
}
framed() { [[ $((  $(toplevel "$1") )) != $(( $1 )) ]]; }
outer_is() { [[ $(outer "$1") == "$2" ]]; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
hidden() { ! viewable "$1"; }
active_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }
# Whether window $1 is above window $2 in the window manager's stacking order.
above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d , | tr ' ' '\n' |
    while read -r w; do printf '%d\n' "$w"; done)
  local i1 i2
  i1=$(grep -nx "$1" <<<"$order" | cut -d: -f1)
  i2=$(grep -nx "$2" <<<"$order" | cut -d: -f1)
  [[ -n $i1 && -n $i2 && $i1 -gt $i2 ]]
}

if [[ $mode == scale2 ]]; then
  QT_SCALE_FACTOR=2 "$rotation" >"$work/app.log" 2>&1 &
else
  "$rotation" >"$work/app.log" 2>&1 &
fi
app_pid=$!
draw=$(find_window "Using of the Rotation") || fail "the drawing window did not appear"
panel=$(find_window "Control Panel") || fail "the control panel did not appear"

# Where the windows stand: the outer corner where the program puts it, in
# Qt's pixels (scale x the server's).
s=$scale
if [[ $mode == openbox || $mode == twm ]]; then
  # the window manager's frame is there, and it is a real one
  wait_for framed "$draw" || fail "$mode put no frame around the drawing window"
  wait_for framed "$panel" || fail "$mode put no frame around the control panel"
fi
if [[ $mode == openbox ]]; then
  # openbox says its frame, and it is the one around the window
  read -r l r t b <<<"$(extents "$draw")"
  read -r cx cy _ _ <<<"$(client "$draw")"
  read -r ox oy _ _ <<<"$(outer "$draw")"
  [[ "$((cx - l)) $((cy - t))" == "$ox $oy" ]] || fail "_NET_FRAME_EXTENTS $l $r $t $b, but the frame is at $ox $oy"
fi
# the drawing window's frame is its outer size less the 500 x 500 client
read -r _ _ fw fh <<<"$(outer "$draw")"
want_draw="$((202 * s)) $((40 * s)) $fw $fh"
wait_for outer_is "$draw" "$want_draw" ||
  fail "drawing window at $(outer "$draw"), wanted $want_draw"
[[ $(client "$draw" | cut -d' ' -f3-) == "$((500 * s)) $((500 * s))" ]] ||
  fail "drawing window's client area $(client "$draw"), wanted $((500 * s)) x $((500 * s))"
want_panel="$((16 * s)) $((42 * s)) $((187 * s)) $((173 * s))"
wait_for outer_is "$panel" "$want_panel" ||
  fail "control panel at $(outer "$panel") (client $(client "$panel")), wanted $want_panel"
echo "windows, outer: drawing $(outer "$draw"), control panel $(outer "$panel"); panel's client $(client "$panel")"
if [[ $mode == openbox ]]; then
  wait_for active_is "$panel" || fail "the control panel is not the active window at start"
  above "$panel" "$draw" || fail "the control panel is not above the drawing window at start"
  echo "the control panel is active and on top at start"
fi

# Controls, in the server's pixels: the panel's client corner plus the layout.
read -r px py _ _ <<<"$(client "$panel")"
edit_x=$((px + (39 + 20) * s)); edit_y=$((py + (85 + 10) * s))
draw_x=$((px + (7 + 36) * s)); draw_y=$((py + (7 + 16) * s))
type_angle() {
  xdotool mousemove "$edit_x" "$edit_y" click --repeat 3 1 sleep 0.2 key ctrl+a type -- "$1"
}
# The drawing window's picture equals the file, every pixel as a block of
# the scale.
shows() {
  "$probe" compare "$draw" 0 0 $((500 * s)) $((500 * s)) "$1" "$work/actual.png" "$s" >"$work/compare.log" 2>&1
}

# Under twm the windows' places were the point.
angles=("60" "-10")
[[ $mode == scale2 ]] && angles=("60")
[[ $mode == twm ]] && angles=()
for angle in "${angles[@]}"; do
  "$render" -a "$angle" -o "$work/expected.png" || fail "rotation-render -a $angle failed"
  type_angle "$angle"
  xdotool mousemove "$draw_x" "$draw_y" click 1
  # Without a window manager the panel's right edge overlaps the drawing
  # window's first column, and nothing raises a window but us.
  [[ $mode == openbox ]] || xdotool windowraise "$draw"
  wait_for shows "$work/expected.png" ||
    fail "angle $angle: the window never matched rotation-render: $(cat "$work/compare.log")"
  echo "angle $angle: the drawing window matches rotation-render pixel for pixel (scale $s)"
done

if [[ $mode == openbox ]]; then
  # A click on a pixel of the picture (a copy of a copy of a copy at -10):
  # the explain window, beside the drawing window and on the screen; the
  # picture as it was; Escape closes it.
  read -r dx dy _ _ <<<"$(client "$draw")"
  xdotool mousemove $((dx + 196)) $((dy + 382)) click 1
  explain=$(find_window "Explain") || fail "no explain window after a click on the picture"
  wait_for viewable "$explain" || fail "the explain window is not shown"
  beside() {
    local ex ey ew eh wx wy ww wh
    read -r ex ey ew eh <<<"$(outer "$explain")"
    read -r wx wy ww wh <<<"$(outer "$draw")"
    ((ex >= 0 && ey >= 0 && ex + ew <= 1600 && ey + eh <= 1000)) &&
      ((ex >= wx + ww || ex + ew <= wx || ey >= wy + wh || ey + eh <= wy))
  }
  wait_for beside || fail "the explain window at $(outer "$explain") is not beside the drawing window at $(outer "$draw")"
  sleep 0.5 # its contents painted
  import -window root "$work/explain.png" && cp "$work/explain.png" "$PWD/e2e_openbox_explain.png" ||
    fail "no screenshot of the explain window"
  shows "$work/expected.png" || fail "the click changed the picture: $(cat "$work/compare.log")"
  placed=$(outer "$explain")
  xdotool windowactivate --sync "$explain" key Escape
  wait_for hidden "$explain" || fail "Escape did not close the explain window"
  echo "a click on the picture: the explain window at $placed, beside the drawing window; Escape closed it (screenshot: $PWD/e2e_openbox_explain.png)"

  # An error report, confirmed: the panel, active before it, is active again
  # and still on top; the picture is what it was.
  type_angle "1e400"
  xdotool mousemove "$draw_x" "$draw_y" click 1
  box=$(find_window "rotation") || fail "no error report for 1e400"
  wait_for active_is "$box" || fail "the error report is not the active window"
  xdotool key Return
  wait_for hidden "$box" || fail "the error report did not close on Return"
  wait_for active_is "$panel" ||
    fail "after the error report the active window is $(xdotool getactivewindow), not the control panel"
  above "$panel" "$draw" || fail "after the error report the drawing window is above the control panel"
  shows "$work/expected.png" || fail "the error changed the picture: $(cat "$work/compare.log")"
  echo "after the error report the control panel is active and on top, the picture unchanged"

  # Minimizing through the window manager: the drawing window takes the
  # panel along and brings it back; the panel minimizes alone.
  xdotool windowminimize "$draw"
  wait_for hidden "$draw" || fail "the drawing window did not minimize"
  wait_for hidden "$panel" || fail "minimizing the drawing window left the control panel on the desktop"
  xdotool windowactivate "$draw"
  wait_for viewable "$draw" || fail "the drawing window did not come back"
  wait_for viewable "$panel" || fail "restoring the drawing window did not bring the control panel back"
  wait_for outer_is "$panel" "$want_panel" || fail "the control panel came back at $(outer "$panel")"
  xdotool windowminimize "$panel"
  wait_for hidden "$panel" || fail "the control panel did not minimize"
  viewable "$draw" || fail "minimizing the control panel took the drawing window along"
  xdotool windowactivate "$panel"
  wait_for viewable "$panel" || fail "the control panel did not come back"
  echo "minimizing: the drawing window takes the panel along, the panel goes alone"

  # The same with the explain window open, minimized through the drawing
  # window and through the explain window (openbox minimizes a transient
  # window with its owner, and the owner with it): all three come back, and
  # stay.
  state_is() { [[ $(xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p') == "$2" ]]; }
  name_of() { xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/.*= //p'; }
  read -r dx dy _ _ <<<"$(client "$draw")"
  for through in drawing explain; do
    xdotool mousemove $((dx + 196)) $((dy + 382)) click 1
    # (a window of its own again: Qt made it anew)
    explain=$(find_window "Explain") || fail "a click on the picture did not show the explain window again"
    # open: openbox manages it (on a loaded machine it may still be mapping it)
    wait_for state_is "$explain" Normal || fail "openbox never managed the explain window"
    if [[ $through == drawing ]]; then xdotool windowminimize "$draw"; else xdotool windowminimize "$explain"; fi
    for w in "$draw" "$panel" "$explain"; do
      wait_for hidden "$w" || fail "minimizing through the $through window left $(name_of "$w") on the desktop"
    done
    xdotool windowactivate "$draw"
    for w in "$draw" "$panel" "$explain"; do
      wait_for viewable "$w" ||
        fail "minimized through the $through window with the explain window open, $(name_of "$w") did not come back"
    done
    sleep 1 # where it failed, openbox minimized the drawing window again at once
    for w in "$draw" "$panel" "$explain"; do
      viewable "$w" && state_is "$w" Normal ||
        fail "minimized through the $through window with the explain window open, $(name_of "$w") came back and went again"
    done
    wait_for outer_is "$panel" "$want_panel" || fail "the control panel came back at $(outer "$panel")"
    xdotool windowactivate --sync "$explain" key Escape
    wait_for hidden "$explain" || fail "Escape did not close the explain window"
  done
  echo "minimizing with the explain window open (through either window): all three come back and stay"

  # Closing through the window manager (Alt+F4 in openbox): the panel only
  # hides; the drawing window ends the program.
  xdotool windowactivate --sync "$panel" key alt+F4
  wait_for hidden "$panel" || fail "Alt+F4 did not close the control panel"
  kill -0 "$app_pid" 2>/dev/null || fail "closing the control panel ended the program"
  viewable "$draw" || fail "closing the control panel hid the drawing window"
  xdotool windowactivate --sync "$draw" key alt+F4
  echo "closing the control panel only hid it"
else
  "$probe" close "$draw" || fail "could not send the close request"
fi

wait_for eval '! kill -0 "$app_pid" 2>/dev/null' || fail "rotation still runs after its drawing window was closed"
wait "$app_pid"
status=$?
app_pid=
[[ $status == 0 ]] || fail "rotation ended with status $status"
echo "closing the drawing window ended rotation with status 0"
