# Sourced by the end-to-end scripts: scripts/xvfb.sh and what several of
# them share.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

# start_openbox_session SCREEN TOOL...: a scratch folder in `work`, removed
# on exit once the program (app_pid), openbox and Xvfb are ended; `fail MSG`
# (the program's messages after it); then Xvfb of SCREEN (WxHxD) under
# openbox as DISPLAY, the desktop's own settings unset. Exits 77 (skipped)
# when a TOOL is missing or Xvfb or openbox cannot start.
start_openbox_session() {
  local screen=$1 tool
  shift
  work=$(mktemp -d) || { echo "FAIL: mktemp -d failed"; exit 1; }
  xvfb_pid=
  openbox_pid=
  app_pid=
  clean_up_on_exit "$work" app_pid openbox_pid xvfb_pid
  fail() { echo "FAIL: $*"; [[ -f $work/app.log ]] && sed 's/^/  rotation: /' "$work/app.log"; exit 1; }

  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (run scripts/setup)"; exit 77; }
  done
  if ! start_xvfb "$work" "$screen"; then
    echo "SKIP: Xvfb could not start:"; sed 's/^/  /' "$work/xvfb.log"; exit 77
  fi
  export DISPLAY=$xvfb_display
  if ! start_openbox "$work"; then
    echo "SKIP: openbox could not start:"; sed 's/^/  /' "$work/openbox.log"; exit 77
  fi
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE QT_SCALE_FACTOR ROTATION_PACE
}

# Waits up to 20 s for a command to succeed.
wait_for() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The client area of a window on the screen: "X Y W H", in the server's pixels.
client() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
