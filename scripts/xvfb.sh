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
# start_xvfb DIR [WxHxD [ARG...]]: starts Xvfb on a free display (Xvfb picks
# the number and writes it to fd 5), 1024x768x24 unless told, no TCP, with
# any further arguments given (-auth FILE). Sets xvfb_pid and xvfb_display
# (":N") and returns 0 once the server is up; returns 1 if it did not come
# up within 30 s (a loaded machine takes a while), its messages in
# DIR/xvfb.log.
# The caller ends it (kill "$xvfb_pid").
start_xvfb() {
  local dir=$1 screen=${2:-1024x768x24}
  shift $(($# < 2 ? $# : 2))
  : >"$dir/display"
  Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp "$@" 5>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do [[ -s $dir/display ]] && break; sleep 0.1; done
  [[ -s $dir/display ]] || return 1
  xvfb_display=":$(head -1 "$dir/display")"
}

# start_window_manager NAME DIR READY COMMAND...: runs COMMAND (a window
# manager) on $xvfb_display, its messages in DIR/NAME.log, and returns 0 once
# the function READY says it manages the screen, 1 if it did not within
# 30 s. Sets NAME_pid; the caller ends it.
#
# Meanwhile a client of our own holds a connection to the server: Xvfb
# resets itself when its last client leaves and refuses connections in that
# moment, so a check that connects and leaves (READY) just as the window
# manager connected made it fail now and then ("Failed to open the display")
# on a loaded machine. The holder watches the root's name, an atom every
# server has, so that it stays.
start_window_manager() {
  local name=$1 dir=$2 ready=$3
  shift 3
  local holder started=1
  DISPLAY=$xvfb_display xprop -root -spy WM_NAME >"$dir/held" 2>&1 &
  holder=$!
  for _ in $(seq 300); do [[ -s $dir/held ]] && break; sleep 0.1; done # it prints once connected
  DISPLAY=$xvfb_display "$@" >"$dir/$name.log" 2>&1 &
  printf -v "${name}_pid" '%s' "$!"
  local pid=$!
  for _ in $(seq 300); do
    "$ready" && { started=0; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  return $started
}

# start_openbox DIR: openbox, with its own settings folder in DIR (none of
# the user's); ready once it names its check window on the root.
openbox_ready() { DISPLAY=$xvfb_display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
start_openbox() {
  mkdir -p "$1/openbox-home"
  start_window_manager openbox "$1" openbox_ready \
    env HOME="$1/openbox-home" XDG_CONFIG_HOME="$1/openbox-home" openbox --sm-disable
}

# start_twm DIR: twm, a window manager that frames windows without saying
# how (no _NET_FRAME_EXTENTS), with no settings of the user's; ready once it
# has made its own windows.
twm_ready() { DISPLAY=$xvfb_display xwininfo -root -children 2>/dev/null | grep -q "^ *[1-9][0-9]* child"; }
start_twm() {
  mkdir -p "$1/twm-home"
  start_window_manager twm "$1" twm_ready env HOME="$1/twm-home" twm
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
