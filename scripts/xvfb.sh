# Sourced by the scripts that need an X server of their own (tests/e2e,
# bench/app_bench.sh, scripts/make-pictures).
#
# clean_up_on_exit DIR NAME...: when the script exits, however it exits,
# ends the process whose id each variable NAME holds by then (in the order
# named; an empty one is passed over), waits for it, and removes the
# scratch folder DIR. The callers start the program under test first in
# the list, the X server last.
clean_up_on_exit() {
  cleanup_dir=$1
  shift
  cleanup_pid_names=("$@")
  trap clean_up EXIT
}
clean_up() {
  local name pid
  for name in "${cleanup_pid_names[@]}"; do
    pid=${!name:-}
    if [[ -n $pid ]] && kill "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$cleanup_dir"
}

#
# start_xvfb DIR [WxHxD]: starts Xvfb on a free display (Xvfb picks the
# number and writes it to fd 5), 1024x768x24 unless told, no TCP. Sets
# xvfb_pid and xvfb_display (":N") and returns 0 once the server is up;
# returns 1 if it did not come up within 30 s (a loaded machine takes a while),
# its messages in DIR/xvfb.log.
# The caller ends it (kill "$xvfb_pid").
start_xvfb() {
  local dir=$1 screen=${2:-1024x768x24}
  : >"$dir/display"
  Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do [[ -s $dir/display ]] && break; sleep 0.1; done
  [[ -s $dir/display ]] || return 1
  xvfb_display=":$(head -1 "$dir/display")"
}

# hold_display DIR / release_display: a client of our own that keeps a
# connection to $xvfb_display while a window manager starts. Xvfb resets
# itself when its last client leaves, and refuses connections in that
# moment: a check that connects and leaves (xprop, xwininfo) just as the
# window manager connects made the window manager fail now and then ("Failed
# to open the display") on a loaded machine. The holder watches the root's
# name (an atom every server has, so that it stays connected), in DIR/held.
hold_display() {
  local dir=$1
  DISPLAY=$xvfb_display xprop -root -spy WM_NAME >"$dir/held" 2>&1 &
  holder_pid=$!
  # it prints the property (or that there is none) once connected
  for _ in $(seq 300); do
    [[ -s $dir/held ]] && return 0
    kill -0 "$holder_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
release_display() {
  [[ -n ${holder_pid:-} ]] && kill "$holder_pid" 2>/dev/null && wait "$holder_pid" 2>/dev/null
  holder_pid=
  return 0
}

# start_openbox DIR: starts the openbox window manager on $xvfb_display,
# with its own settings folder in DIR (none of the user's), and returns 0
# once it manages the screen (it names its check window on the root);
# returns 1 if it did not within 30 s, its messages in DIR/openbox.log. Sets
# openbox_pid; the caller ends it.
start_openbox() {
  local dir=$1
  mkdir -p "$dir/openbox-home"
  hold_display "$dir" || { echo "cannot connect to $xvfb_display" >"$dir/openbox.log"; return 1; }
  HOME=$dir/openbox-home XDG_CONFIG_HOME=$dir/openbox-home DISPLAY=$xvfb_display \
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  openbox_pid=$!
  for _ in $(seq 300); do
    DISPLAY=$xvfb_display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
      { release_display; return 0; }
    kill -0 "$openbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  release_display
  return 1
}

# start_twm DIR: starts twm, a window manager that frames windows without
# saying how (no _NET_FRAME_EXTENTS), with no settings of the user's;
# returns 0 once it has made its own windows, 1 if not within 30 s. Sets
# twm_pid; the caller ends it.
start_twm() {
  local dir=$1
  mkdir -p "$dir/twm-home"
  hold_display "$dir" || { echo "cannot connect to $xvfb_display" >"$dir/twm.log"; return 1; }
  HOME=$dir/twm-home DISPLAY=$xvfb_display twm >"$dir/twm.log" 2>&1 &
  twm_pid=$!
  for _ in $(seq 300); do
    DISPLAY=$xvfb_display xwininfo -root -children 2>/dev/null | grep -q "^ *[1-9][0-9]* child" &&
      { release_display; return 0; }
    kill -0 "$twm_pid" 2>/dev/null || break
    sleep 0.1
  done
  release_display
  return 1
}

# find_window TITLE: prints the id of the visible window of that exact title
# (xdotool) once it is there; 1 if none comes within 20 s.
find_window() { # title
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
