# Sourced by the scripts that need an X server of their own (tests/e2e,
# bench/app_bench.sh, bench/process_bench.sh).
#
# start_xvfb DIR: starts Xvfb on a free display (Xvfb picks the number and
# writes it to fd 5), 1024 x 768 at 24 bits, no TCP. Sets xvfb_pid and
# xvfb_display (":N") and returns 0 once the server is up; returns 1 if it
# did not come up within 10 s, its messages in DIR/xvfb.log. The caller ends
# it (kill "$xvfb_pid").
start_xvfb() {
  local dir=$1
  : >"$dir/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $dir/display ]] && break; sleep 0.1; done
  [[ -s $dir/display ]] || return 1
  xvfb_display=":$(head -1 "$dir/display")"
}
