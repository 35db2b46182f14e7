#!/usr/bin/env bash
# End to end under a Wayland compositor, as the desktops people use run the
# program: the compositor nested in an Xvfb of the test's own (its output a
# window there, whose pixels the test reads and where xdotool's input goes
# in), the program through XWayland or on Wayland itself.
#
# usage: compositor_e2e.sh COMPOSITOR MODE ROTATION RENDER X11PROBE
#   COMPOSITOR  weston, mutter (GNOME's) or kwin (KDE's)
#   MODE        xwayland  the program on X, as it asks for in a Wayland
#                         session: where the compositor lets clients place
#                         windows (mutter, KWin) the frames stand where the
#                         program puts them; the control panel has its size
#               wayland   no XWayland: the program says in one line that it
#                         runs on Wayland, where the compositor places the
#                         windows; the explain window and the font chooser
#                         are children of their windows
# Each: "Draw" against rotation-render pixel for pixel (on the screen), the
# error report, "Font", the explain window and "Exit". Screenshots are left
# in the folder the test runs in (e2e_COMPOSITOR_MODE_start.png and
# e2e_COMPOSITOR_MODE_explain.png).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
compositor=$1
mode=$2
rotation=$3
render=$4
probe=$5

work=$(mktemp -d) || { echo "FAIL: mktemp -d failed"; exit 1; }
app_pid=
compositor_pid=
dbus_pid=
holder_pid=
xvfb_pid=
clean_up_on_exit "$work" app_pid compositor_pid dbus_pid holder_pid xvfb_pid
name="$compositor $mode"
# The screen at a failure is left beside the screenshots.
fail() {
  echo "FAIL ($name): $*"
  [[ -n $xvfb_pid ]] && import -display "$outer" -window root "$PWD/e2e_${compositor}_${mode}_failed.png" &&
    echo "  the screen: $PWD/e2e_${compositor}_${mode}_failed.png"
  [[ -f $work/app.log ]] && grep -v '^\[' "$work/app.log" | sed 's/^/  rotation: /' | head -20
  [[ -f $work/compositor.log ]] && tail -15 "$work/compositor.log" | sed "s/^/  $compositor: /"
  exit 1
}
case $compositor:$mode in
  weston:xwayland | weston:wayland | mutter:xwayland | mutter:wayland | kwin:xwayland | kwin:wayland) ;;
  *) echo "usage: compositor_e2e.sh weston|mutter|kwin xwayland|wayland ROTATION RENDER X11PROBE" >&2; exit 2 ;;
esac

# Waits up to 20 s for a command to succeed.
wait_for() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The outer server: the compositor's output is a window of 1024 x 768 at
# its corner. A client of our own holds it for the whole test (Xvfb resets
# itself when its last client leaves, and the compositor connects after
# the checks did).
start_xvfb "$work" 1280x1024x24 || fail "Xvfb could not start: $(cat "$work/xvfb.log")"
outer=$xvfb_display
DISPLAY=$outer xprop -root -spy WM_NAME >"$work/held" 2>&1 &
holder_pid=$!
wait_for test -s "$work/held" || fail "could not hold the X server"
root=$(DISPLAY=$outer xwininfo -root | awk '/Window id:/ {print $4}')

# The compositor's world: its own runtime folder, home and session bus.
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME"
unset WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM QT_SCALE_FACTOR XDG_SESSION_TYPE DISPLAY
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$work/dbus.log" 2>&1 &
dbus_pid=$!
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
wait_for test -S "$XDG_RUNTIME_DIR/bus" || fail "no session bus: $(cat "$work/dbus.log")"

socket=wayland-e2e
xwayland=()
case $compositor in
  weston)
    [[ $mode == xwayland ]] && xwayland=(--xwayland)
    # Without the shell's bar: weston 14 puts X windows at the corner of
    # its output, where the bar (32 pixels, on top) hides the top of the
    # control panel's client area.
    printf '[shell]\npanel-position=none\n' >"$XDG_CONFIG_HOME/weston.ini"
    DISPLAY=$outer weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --idle-time=0 \
      --socket="$socket" "${xwayland[@]}" >"$work/compositor.log" 2>&1 &
    ;;
  mutter)
    [[ $mode == xwayland ]] || xwayland=(--no-x11)
    DISPLAY=$outer MUTTER_DEBUG_DUMMY_MODE_SPECS=1024x768 mutter --nested --wayland --wayland-display "$socket" \
      "${xwayland[@]}" >"$work/compositor.log" 2>&1 &
    ;;
  kwin)
    # A copy of kwin_wayland, which Debian gives a file capability
    # (cap_sys_resource) that a container cannot grant: the original is
    # refused there ("Operation not permitted"), the copy runs without it.
    cp /usr/bin/kwin_wayland "$work/kwin_wayland" || fail "kwin_wayland is not installed (run scripts/setup --test)"
    [[ $mode == xwayland ]] && xwayland=(--xwayland)
    # its XWayland's display, as the session it starts sees it
    printf '#!/bin/sh\necho "${DISPLAY:-none}" >"%s"\nexec sleep 3600\n' "$work/display.kwin" >"$work/session.sh"
    chmod +x "$work/session.sh"
    "$work/kwin_wayland" --x11-display "$outer" --width 1024 --height 768 --no-lockscreen --socket "$socket" \
      "${xwayland[@]}" --exit-with-session "$work/session.sh" >"$work/compositor.log" 2>&1 &
    ;;
esac
compositor_pid=$!
wait_for test -S "$XDG_RUNTIME_DIR/$socket" || fail "the compositor did not start"

# The X display of its XWayland, as the compositor says it.
xwayland_display() {
  case $compositor in
    weston) sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/compositor.log" | head -1 ;;
    mutter) sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/compositor.log" | head -1 ;;
    kwin) [[ -s $work/display.kwin ]] && grep -v none "$work/display.kwin" ;;
  esac
}
xw=
if [[ $mode == xwayland ]]; then
  wait_for xwayland_display >/dev/null || fail "the compositor started no XWayland"
  xw=$(xwayland_display)
  # mutter's XWayland lets in only the clients with its key
  if [[ $compositor == mutter ]]; then
    wait_for compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" >/dev/null || fail "mutter wrote no key for XWayland"
    export XAUTHORITY
    XAUTHORITY=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -1)
  fi
fi
# The desktop before the program: the panel is found as what it changed.
sleep 1
import -display "$outer" -window root "$work/before.png" || fail "no screenshot of the desktop"

env=(XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$socket")
[[ $mode == xwayland ]] && env+=(DISPLAY="$xw")
# On Wayland the protocol log tells the windows: their titles, sizes and
# parents (no client can tell where its window is).
[[ $mode == wayland ]] && env+=(WAYLAND_DEBUG=client)
start_rotation() {
  env "${env[@]}" "$rotation" >"$work/app.log" 2>&1 &
  app_pid=$!
}
start_rotation

# What the program says itself: the protocol log left out.
said() { grep -v '^\[' "$work/app.log" | grep -v '^ *$'; }

# The windows on Wayland, from the protocol log, one a line:
# "TITLE|WIDTH HEIGHT|PARENT'S TITLE", the size the window geometry
# (frame included, shadow not). An object is "xdg_toplevel@22" in
# libwayland's log up to 1.22 (Debian 12), "xdg_toplevel#22" from 1.23 on
# (Debian 13, whose lines also begin with the event queue's name).
toplevels() {
  awk '
    function id(s) { sub(/.*[@#]/, "", s); sub(/[^0-9].*/, "", s); return s }
    / -> xdg_surface[@#][0-9]+\.get_toplevel\(new id xdg_toplevel[@#][0-9]+\)/ {
      split($0, a, "get_toplevel"); s = id(a[1]); t = id(a[2])
      surface[t] = s; alive[t] = 1; title[t] = ""; parent[t] = ""; size[s] = ""
    }
    / -> xdg_toplevel[@#][0-9]+\.set_title\(/ {
      split($0, a, ".set_title"); t = id(a[1]); v = a[2]; sub(/^\("/, "", v); sub(/"\)$/, "", v); title[t] = v
    }
    / -> xdg_toplevel[@#][0-9]+\.set_parent\(/ {
      split($0, a, ".set_parent"); t = id(a[1]); parent[t] = (a[2] ~ /nil/) ? "" : id(a[2])
    }
    / -> xdg_surface[@#][0-9]+\.set_window_geometry\(/ {
      split($0, a, ".set_window_geometry"); s = id(a[1]); v = a[2]; gsub(/[(),]/, "", v); split(v, g, " ")
      size[s] = g[3] " " g[4]
    }
    / -> xdg_toplevel[@#][0-9]+\.destroy\(\)/ { split($0, a, ".destroy"); alive[id(a[1])] = 0 }
    END { for (t in alive) if (alive[t]) print title[t] "|" size[surface[t]] "|" title[parent[t]] }
  ' "$work/app.log"
}
# The window of that title: on X its id, on Wayland its line. On X, the
# program's own (its class "rotation"): mutter 48 draws its frames in a
# client of its own (mutter-x11-frames), whose frame windows bear the
# titles of the windows they frame.
window() { # title
  if [[ $mode == xwayland ]]; then
    local w
    for w in $(DISPLAY=$xw xdotool search --onlyvisible --class '^rotation$' 2>/dev/null); do
      [[ $(DISPLAY=$xw xdotool getwindowname "$w" 2>/dev/null) == "$1" ]] && { echo "$w"; return; }
    done
  else
    toplevels | grep "^$1|"
  fi
}
shown() { [[ -n $(window "$1") ]]; }
gone() { [[ -z $(window "$1") ]]; }
# On X: the client area "X Y W H" and the frame told "LEFT RIGHT TOP BOTTOM".
client() {
  DISPLAY=$xw xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
extents() {
  DISPLAY=$xw xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,
}
# Input through the outer server, as a person's: the compositor passes it on.
key() { DISPLAY=$outer xdotool "$@"; }
# A click there. weston's X backend takes the pointer's moves, not where
# it is: the pointer goes to the corner first (where weston's stops too),
# then there. It goes back to the far corner, off the picture (the
# compositor draws it on the screen).
click_at() { # x y
  key mousemove 1023 767 sleep 0.2 mousemove 0 0 sleep 0.2 mousemove "$1" "$2" sleep 0.2 click 1 \
    sleep 0.2 mousemove 1023 767
}
screenshot() { import -display "$outer" -window root "$1"; }
expect_picture() { # expected.png [X Y W H left out]: prints where it stands on the screen
  DISPLAY=$outer "$probe" find "$root" "$1" "$work/screen.png" "${@:2}"
}

# A square of a colour that came on the screen since the program started,
# where a click raises the window: of the picture (white), of the control
# panel (its background, Qt's window colour), outside a rectangle.
spot() { # RRGGBB SIZE [X Y W H]
  DISPLAY=$outer "$probe" spot "$root" "$work/before.png" "$@"
}

wait_for shown "Using of the Rotation" || fail "the drawing window did not appear"
wait_for shown "Control Panel" || fail "the control panel did not appear"
wait_for spot ffffff 60 >/dev/null || fail "the picture is not shown"
if ! wait_for spot efefef 24 >/dev/null && [[ $compositor:$mode == weston:xwayland ]]; then
  # weston 10 can miss a window that XWayland maps, for good: its window
  # manager meets the window's surface in a race (WL_SURFACE_ID; newer
  # XWayland and weston pair them by serial). Said, and tried once more.
  echo "weston never showed the control panel that XWayland mapped: rotation started once more"
  kill "$app_pid"
  wait "$app_pid"
  start_rotation
  wait_for shown "Control Panel" || fail "the control panel did not appear"
fi
wait_for spot efefef 24 >/dev/null || fail "the control panel is not shown"
sleep 1 # the frames told
screenshot "$PWD/e2e_${compositor}_${mode}_start.png" || fail "no screenshot"

if [[ $mode == wayland ]]; then
  [[ $(said) == "rotation: cannot open the display '': running on Wayland, where the compositor places the windows" ]] ||
    fail "not the one line about Wayland: $(said)"
  echo "one line: $(said)"
  # the panel keeps its size, frame included
  panel_size() { [[ $(window "Control Panel" | cut -d'|' -f2) == "187 173" ]]; }
  wait_for panel_size || fail "the control panel's window is $(window "Control Panel")"
  echo "windows: $(toplevels | tr '\n' ';')"
else
  [[ -z $(said) ]] || fail "said something on XWayland: $(said)"
  draw=$(window "Using of the Rotation")
  panel=$(window "Control Panel")
  # The outer corner and size, the frame as told; none told, the client's.
  outer_of() {
    local x y w h l r t b
    read -r x y w h <<<"$(client "$1")"
    read -r l r t b <<<"$(extents "$1")"
    echo "$((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
  }
  if [[ $compositor == weston ]]; then
    # weston places X windows itself, never where the program put them:
    # the panel's client area has the whole size. weston 10 tells no
    # frame; weston 14 tells the window it frames the client in, its
    # shadow in it ("38 38 59 38": 32 pixels of shadow around a border of
    # 6 and a title of 27), and the program, which places again for a
    # frame told only a window that stands where it put it (as it leaves
    # one the user moved), keeps the size it gave.
    panel_is() { [[ $(client "$panel" | cut -d' ' -f3-) == "187 173" ]]; }
    wait_for panel_is || fail "the control panel's client area is $(client "$panel")"
  else
    placed() { [[ $(outer_of "$draw" | cut -d' ' -f1-2) == "202 40" && $(outer_of "$panel") == "16 42 187 173" ]]; }
    wait_for placed ||
      fail "drawing window at $(outer_of "$draw") (frame $(extents "$draw")), panel at $(outer_of "$panel") (frame $(extents "$panel"))"
  fi
  [[ $(client "$draw" | cut -d' ' -f3-) == "500 500" ]] || fail "the drawing window's client area is $(client "$draw")"
  echo "windows, outer: drawing $(outer_of "$draw"), control panel $(outer_of "$panel") (client $(client "$panel"))"
fi

# The control panel on the screen: the area of its background colour
# around a spot of it, "ax ay aw ah" (its client area on X; on Wayland the
# whole window, whose frame Qt draws in that colour), of the panel's size
# (another window's spot is passed over), and the corner of its client
# area "qx qy", 7 pixels before its first button. It is on top at start.
if [[ $mode == xwayland ]]; then
  want=$(client "$panel" | cut -d' ' -f3-)
else
  want="187 173"
fi
find_panel() {
  local at bx by mid _
  avoid=()
  areas=()
  for _ in $(seq 12); do
    at=$(spot efefef 16 "${avoid[@]}") || return 1
    read -r cx cy <<<"$at"
    read -r ax ay aw ah bx by <<<"$(DISPLAY=$outer "$probe" area "$root" efefef "$cx" "$cy")"
    # the panel alone, or the panel in the corner of windows that touch
    if [[ "$aw $ah" == "$want" ]] ||
      { at=$(DISPLAY=$outer "$probe" area "$root" efefef "$cx" "$cy" $want) && read -r ax ay aw ah bx by <<<"$at"; }; then
      qx=$((bx - 7)) qy=$((by - 7))
      return 0
    fi
    # Another window's area of that colour, passed over; where it is a
    # frame around something else (its middle not of it), only its edges,
    # 40 pixels in: mutter 48 on Wayland puts both windows in the middle of
    # the screen, the panel over the picture, well inside the drawing
    # window's frame.
    areas+=("$ax" "$ay" "$aw" "$ah")
    mid=$(DISPLAY=$outer "$probe" area "$root" efefef $((ax + aw / 2)) $((ay + ah / 2)) | cut -d' ' -f1-4)
    if [[ $mid == "$ax $ay $aw $ah" ]]; then
      avoid+=("$ax" "$ay" "$aw" "$ah")
    else
      avoid+=("$ax" "$ay" "$aw" 40 "$ax" $((ay + ah - 40)) "$aw" 40 "$ax" "$ay" 40 "$ah" $((ax + aw - 40)) "$ay" 40 "$ah")
    fi
  done
  return 1
}
find_panel || { sleep 2; find_panel; } ||
  fail "the control panel ($want) is not to be seen (areas of its colour: ${areas[*]})"
echo "the control panel on the screen: $ax $ay $aw $ah, its client area from $qx,$qy"
# The panel and its frame, left out where the picture is compared.
over=($((ax - 40)) $((ay - 60)) $((aw + 80)) $((ah + 100)))
# A click on a control of the panel, at its place in the panel's layout.
press() { # x y
  click_at $((qx + $1)) $((qy + $2))
}
# A click on the panel's background, which raises it (weston leaves no
# window active after a dialog closes); the panel stays where it is.
raise_panel() {
  click_at $((ax + 4)) $((ay + ah - 4))
  sleep 0.5
}
press_draw() { press 43 23; }
press_exit() { press 43 62; }
press_font() { press 120 24; }
type_angle() { press 59 95; key key --delay 100 ctrl+a; key type --delay 50 "$1"; }

key mousemove 1023 767
raise_panel
press_draw
"$render" -a 60 -o "$work/expected.png" || fail "rotation-render -a 60 failed"
# The picture, pixel for pixel, but where the panel is over it.
wait_for expect_picture "$work/expected.png" "${over[@]}" >"$work/at" ||
  fail "the picture of angle 60 is nowhere on the screen (it is in $work/screen.png)"
read -r px py <"$work/at"
echo "angle 60: the screen shows rotation-render's picture pixel for pixel at $px,$py (but under the panel)"
if [[ $mode == xwayland ]]; then
  [[ "$px $py" == "$(client "$draw" | cut -d' ' -f1-2)" ]] || fail "the picture is not in the drawing window"
fi

# An error report, confirmed with Return.
raise_panel
type_angle 1e400
press_draw
wait_for shown "rotation" || fail "no error report for 1e400"
sleep 0.5
key key Return
wait_for gone "rotation" || fail "the error report did not close on Return"
echo "the error report came and went on Return"
sleep 0.5

# The font chooser, a child of the control panel on Wayland; Escape.
raise_panel
press_font
wait_for shown "Font" || fail "\"Font\" opened no font chooser"
if [[ $mode == wayland ]]; then
  [[ $(window "Font" | cut -d'|' -f3) == "Control Panel" ]] || fail "the font chooser is $(window "Font")"
fi
sleep 0.5
key key Escape
wait_for gone "Font" || fail "Escape did not close the font chooser"
echo "\"Font\": the font chooser came, closed with Escape"
sleep 0.5

# A click on the picture beside the panel raises the drawing window and
# explains the pixel, in a window of its own (on Wayland a child of the
# drawing window); Escape closes it. (weston can leave a window of
# XWayland's on the screen after it is closed.)
at=$(spot ffffff 40 "${over[@]}" 2>&1) || fail "the picture is not to be seen: $at"
read -r cx cy <<<"$at"
click_at "$cx" "$cy"
wait_for shown "Explain" || fail "no explain window after a click on the picture"
if [[ $mode == wayland ]]; then
  [[ $(window "Explain" | cut -d'|' -f3) == "Using of the Rotation" ]] || fail "the explain window is $(window "Explain")"
fi
sleep 1 # painted
screenshot "$PWD/e2e_${compositor}_${mode}_explain.png" || fail "no screenshot"
key key Escape
wait_for gone "Explain" || fail "Escape did not close the explain window"
echo "a click on the picture: the explain window, closed with Escape (screenshots: $PWD/e2e_${compositor}_${mode}_*.png)"
sleep 0.5

# "Exit". Where the drawing window is over the panel now (weston and KWin
# may put it there), the compositor's window switcher brings the panel up
# (weston's Super+Tab, KWin's Alt+Tab).
# (the background there, though the active window's shadow may darken
# the rest of it: KWin's)
panel_on_top() { DISPLAY=$outer "$probe" area "$root" efefef $((ax + 4)) $((ay + ah - 4)) >/dev/null; }
if ! panel_on_top; then
  switcher=alt+Tab
  [[ $compositor == weston ]] && switcher=super+Tab
  key key --delay 200 "$switcher"
  sleep 1
  panel_on_top || fail "the panel is under the drawing window, and $switcher did not bring it up"
else
  raise_panel
fi
press_exit
wait_for eval '! kill -0 "$app_pid" 2>/dev/null' || fail "rotation still runs after \"Exit\""
wait "$app_pid"
status=$?
app_pid=
[[ $status == 0 ]] || fail "rotation ended with status $status"
echo "\"Exit\" ended rotation with status 0"
