#!/usr/bin/env bash
# End to end in a real X server: start rotation under Xvfb, check its two
# windows, type angles and click "Draw" as a person would, compare the
# drawing window with rotation-render pixel for pixel, close the drawing
# window and check that the program ended with status 0.
# Exit 77 (skipped) only when Xvfb cannot start here.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
rotation=$1
render=$2
probe=$3
angles=("60" "-10")

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [[ -f $work/app.log ]] && sed 's/^/  rotation: /' "$work/app.log"; exit 1; }

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (run scripts/setup)"; exit 77; }
done

if ! start_xvfb "$work"; then
  echo "SKIP: Xvfb could not start:"; sed 's/^/  /' "$work/xvfb.log"; exit 77
fi
export DISPLAY=$xvfb_display
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export QT_ENABLE_HIGHDPI_SCALING=0

find_window() { # title; waits up to 20 s
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
geometry() { # window -> "X Y W H"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

"$rotation" >"$work/app.log" 2>&1 &
app_pid=$!
draw=$(find_window "Using of the Rotation") || fail "the drawing window did not appear"
panel=$(find_window "Control Panel") || fail "the control panel did not appear"
[[ $(geometry "$draw") == "202 40 500 500" ]] || fail "drawing window at $(geometry "$draw"), wanted 202 40 500 500"
read -r px py _ _ <<<"$(geometry "$panel")"
[[ "$px $py" == "16 42" ]] || fail "control panel at $px $py, wanted 16 42"
echo "windows: drawing $(geometry "$draw"), control panel $(geometry "$panel")"

# Controls, in screen pixels: the panel's client corner plus the layout.
edit_x=$((px + 39 + 20)); edit_y=$((py + 85 + 10))
draw_x=$((px + 7 + 36)); draw_y=$((py + 7 + 16))

for angle in "${angles[@]}"; do
  "$render" -a "$angle" -o "$work/expected.png" || fail "rotation-render -a $angle failed"
  xdotool mousemove "$edit_x" "$edit_y" click --repeat 3 1 sleep 0.2 key ctrl+a type -- "$angle"
  xdotool mousemove "$draw_x" "$draw_y" click 1
  # The panel's right edge overlaps the drawing window's first column by a
  # pixel; with no window manager, nothing raises a window but us.
  xdotool windowraise "$draw"
  same=
  for _ in $(seq 150); do
    if "$probe" compare "$draw" 0 0 500 500 "$work/expected.png" "$work/actual.png" >"$work/compare.log" 2>&1; then
      same=yes; break
    fi
    sleep 0.2
  done
  [[ -n $same ]] || fail "angle $angle: the window never matched rotation-render: $(cat "$work/compare.log")"
  echo "angle $angle: the drawing window matches rotation-render pixel for pixel"
done

"$probe" close "$draw" || fail "could not send the close request"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "rotation still runs after its drawing window was closed"
wait "$app_pid"
status=$?
app_pid=
[[ $status == 0 ]] || fail "rotation ended with status $status"
echo "closing the drawing window ended rotation with status 0"
