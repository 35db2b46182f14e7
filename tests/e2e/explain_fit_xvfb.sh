#!/usr/bin/env bash
# The explain window on small screens, and --method, end to end under
# openbox: for each of 1366 x 768 and 1280 x 800 (laptops) and 1280 x 1024,
# an Xvfb of that size; rotation started with --method (another method at
# each size) draws 60, and its drawing window matches rotation-render
# --method pixel for pixel; a click on the picture opens the explain window,
# whose frame is wholly on the screen and covers no pixel of the picture;
# M there ("Mark faults") marks on the screen as many pixels of each colour
# as rotation-render --faults counts, and M again takes them away.
#
# usage: explain_fit_xvfb.sh ROTATION RENDER X11PROBE
# Exit 77 (skipped) only when Xvfb or openbox is missing or cannot start.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
rotation=$1
render=$2
probe=$3

for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (run scripts/setup)"; exit 77; }
done
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE QT_SCALE_FACTOR

work=$(mktemp -d) || { echo "FAIL: mktemp -d failed"; exit 1; }
xvfb_pid=
openbox_pid=
app_pid=
clean_up_on_exit "$work" app_pid openbox_pid xvfb_pid
fail() { echo "FAIL ($size): $*"; [[ -f $work/app.log ]] && sed 's/^/  rotation: /' "$work/app.log"; exit 1; }

# (wait_for and client: lib.sh)
# The frame around it, as openbox says it: "LEFT RIGHT TOP BOTTOM".
extents() {
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  [[ -n $e ]] && echo "$e"
}
# The outer window, the frame included: "X Y W H".
frame() {
  local x y w h l r t b
  read -r x y w h <<<"$(client "$1")"
  read -r l r t b <<<"$(extents "$1")" || return 1
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }

# The frame wholly on the W x H screen, and clear of the picture.
fits() {
  local ex ey ew eh px py pw ph
  read -r ex ey ew eh <<<"$(frame "$explain")" || return 1
  read -r px py pw ph <<<"$(client "$draw")"
  ((ex >= 0 && ey >= 0 && ex + ew <= width && ey + eh <= height)) &&
    ((ex >= px + pw || ex + ew <= px || ey >= py + ph || ey + eh <= py))
}

sizes=("1366 768 inverse" "1280 800 shear" "1280 1024 bilinear")
for entry in "${sizes[@]}"; do
  read -r width height method <<<"$entry"
  size="${width}x${height}"
  start_xvfb "$work" "${size}x24" || { echo "SKIP: Xvfb could not start:"; sed 's/^/  /' "$work/xvfb.log"; exit 77; }
  export DISPLAY=$xvfb_display
  start_openbox "$work" || { echo "SKIP: openbox could not start:"; sed 's/^/  /' "$work/openbox.log"; exit 77; }

  "$render" -a 60 --method "$method" -o "$work/expected.png" || fail "rotation-render --method $method failed"
  "$rotation" --method "$method" >"$work/app.log" 2>&1 &
  app_pid=$!
  draw=$(find_window "Using of the Rotation") || fail "the drawing window did not appear"
  panel=$(find_window "Control Panel") || fail "the control panel did not appear"
  wait_for extents "$panel" >/dev/null || fail "openbox put no frame around the control panel"
  read -r px py _ _ <<<"$(client "$panel")"
  xdotool mousemove $((px + 59)) $((py + 95)) click --repeat 3 1 sleep 0.2 key ctrl+a type -- 60
  xdotool mousemove $((px + 43)) $((py + 23)) click 1
  shows() {
    "$probe" compare "$draw" 0 0 500 500 "$work/expected.png" "$work/actual.png" 1 >"$work/compare.log" 2>&1
  }
  wait_for shows || fail "--method $method: the window never matched rotation-render: $(cat "$work/compare.log")"
  echo "$size: rotation --method $method draws what rotation-render --method $method draws, pixel for pixel"

  read -r dx dy _ _ <<<"$(client "$draw")"
  xdotool mousemove $((dx + 150)) $((dy + 11)) click 1
  explain=$(find_window "Explain") || fail "no explain window after a click on the picture"
  wait_for viewable "$explain" || fail "the explain window is not shown"
  wait_for fits || fail "the explain window's frame $(frame "$explain") is off the screen or over the picture $(client "$draw")"
  echo "$size: the explain window's frame $(frame "$explain") is on the screen, clear of the picture at $(client "$draw")"

  # The marks, from the keyboard: the pixels of the drawing window in each
  # mark's colour, against the renderer's counts (these methods write no
  # pixel twice, so no yellow hides a blue or an orange).
  "$render" -a 60 --method "$method" --faults -o "$work/faults.png" >"$work/faults.txt" ||
    fail "rotation-render --faults failed"
  missed=$(sed -n 's/^missed: //p' "$work/faults.txt")
  extra=$(sed -n 's/^extra: //p' "$work/faults.txt")
  marks() { "$probe" count "$draw" 0 0 500 500 0072B2 E69F00 F0E442 2>/dev/null; } # "BLUE ORANGE YELLOW"

  marked() { [[ $(marks) == "$1" ]]; }
  xdotool windowactivate --sync "$explain" 2>/dev/null || xdotool windowfocus --sync "$explain"
  xdotool key m
  wait_for marked "$missed $extra 0" ||
    fail "M: the screen's marks (blue orange yellow) $(marks), rotation-render --faults $missed $extra 0"
  echo "$size: M marked $missed pixels blue and $extra orange, as rotation-render --method $method --faults counts"
  xdotool key m
  wait_for shows || fail "M again left marks on the screen: $(cat "$work/compare.log")"

  kill "$app_pid" "$openbox_pid" "$xvfb_pid" 2>/dev/null
  wait "$app_pid" "$openbox_pid" "$xvfb_pid" 2>/dev/null
  app_pid= openbox_pid= xvfb_pid=
done
