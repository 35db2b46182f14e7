#!/usr/bin/env bash
# The programs as whole processes, each figure a ratio against a peer run in
# the same invocation (see bench/README.md):
#
#   bench/process_bench.sh BUILD_DIR [startup|idle|memory|render|growth|pace|gif|all]...
#
#   startup  rotation from exec to both windows mapped and the process idle,
#            against bench/minimal_qt (one empty window), under an Xvfb of its
#            own; medians of $STARTUP_RUNS (default 11) alternating runs
#   idle     wake-ups (context switches of all threads) over $IDLE_SECONDS
#            (default 10) once idle after start, and again after "Draw",
#            against minimal_qt; with strace, the system calls of those spells
#   memory   peak resident memory (/usr/bin/time -v) of rotation through
#            start, "Draw" and "Exit", against minimal_qt through start and
#            close; medians of $MEMORY_RUNS (default 5)
#   render   rotation-render -o out.png against ImageMagick's
#            convert in.png -rotate 60 out.png (hyperfine), in.png being
#            rotation-render -a 180, the text alone
#   growth   rotation-render --size N for N = 500 .. 4000: time per pixel,
#            and what grows: the fixed start (--size 1) and PNG encoding
#            (the same picture written as PPM)
#   pace     CPU time and wake-ups of a "Draw" with --pace 5 against one
#            without a pace, over the same spell, under an Xvfb of its own;
#            medians of $PACE_RUNS (default 5) alternating runs
#   gif      rotation-render -o scan.gif against -o out.png: medians of
#            $GIF_RUNS (default 21) alternating runs, and the file's size
#
# Needs: Xvfb, xdotool (startup, idle, memory); GNU time at /usr/bin/time
# (memory); strace (idle, optional); hyperfine and ImageMagick's
# /usr/bin/convert (render, growth). Every process it starts is ended before
# it returns.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
build=${1:?usage: bench/process_bench.sh BUILD_DIR [startup|idle|memory|render|growth|pace|gif|all]...}
shift
parts=("$@")
((${#parts[@]} == 0)) && parts=(all)

rotation=$build/src/app/rotation
render=$build/src/render/rotation-render
minimal=$build/bench/minimal_qt
xprobe=$build/bench/xprobe
convert=/usr/bin/convert # the real ImageMagick, not a wrapper earlier on PATH

work=$(mktemp -d)
xvfb_pid=
started=() # pids of programs started through xprobe, ended by cleanup
probes=()  # the xprobe processes, their parents, waited for
strace_pid=

alive() { # pid: running, not merely a zombie waiting to be reaped
  local state
  state=$(awk '{sub(/.*\) /, ""); print $1}' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ -n $state && $state != Z ]]
}
stop() { # pid: asks it to end, waits, then insists
  local pid=$1
  alive "$pid" || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do alive "$pid" || return 0; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null
}
cleanup() {
  [[ -n $strace_pid ]] && stop "$strace_pid"
  end_started
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

need() { # tool...
  for t in "$@"; do command -v "$t" >/dev/null || { echo "needs $t" >&2; return 1; }; done
}
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
field() { # key line -> value of key=value
  sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { # value op limit
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {ok = op == "<=" ? v <= l : v >= l; print ok ? "met" : "missed"}'
}

start_x() {
  [[ -n $xvfb_pid ]] && return 0
  need Xvfb xdotool || return 1
  [[ -x $xprobe ]] || { echo "no $xprobe: build the target xprobe" >&2; return 1; }
  start_xvfb "$work" || { echo "Xvfb did not start" >&2; sed 's/^/  /' "$work/xvfb.log" >&2; return 1; }
  export DISPLAY=$xvfb_display
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export QT_ENABLE_HIGHDPI_SCALING=0
}

# Starts a program through xprobe, which stays as its parent; sets `probe`
# to the report line and remembers the pids. Arguments as for xprobe start.
launch() {
  : >"$work/probe.out"
  "$xprobe" start "$@" >"$work/probe.out" 2>"$work/xprobe.err" &
  local xp=$!
  probes+=("$xp")
  probe=
  while [[ -z $probe ]]; do
    probe=$(head -1 "$work/probe.out")
    [[ -n $probe ]] && break
    kill -0 "$xp" 2>/dev/null || break
    sleep 0.02
  done
  local pid wmpid
  pid=$(field pid "$probe")
  wmpid=$(field wmpid "$probe")
  [[ -n $pid ]] && started+=("$pid")
  [[ -n $wmpid && $wmpid != "$pid" ]] && started+=("$wmpid")
  if [[ -z $(field idle_ms "$probe") ]] || [[ $(field idle_ms "$probe") == -* ]]; then
    echo "xprobe start failed: $(cat "$work/xprobe.err")" >&2
    return 1
  fi
}
end_started() { # ends the started programs; their probes then end too
  for pid in "${started[@]}"; do stop "$pid"; done
  started=()
  for xp in "${probes[@]}"; do
    for _ in $(seq 100); do kill -0 "$xp" 2>/dev/null || break; sleep 0.05; done
    kill "$xp" 2>/dev/null
    wait "$xp" 2>/dev/null
  done
  probes=()
}

rotation_titles=("Using of the Rotation" "Control Panel")
minimal_titles=("Minimal Qt")

# Screen positions of the buttons: the panel's client corner plus the layout.
panel_corner() {
  local id
  id=$(xdotool search --onlyvisible --name '^Control Panel$' | head -1)
  [[ -n $id ]] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  panel_x=$X
  panel_y=$Y
}
click_draw() { panel_corner && xdotool mousemove $((panel_x + 7 + 36)) $((panel_y + 7 + 16)) click 1; }
click_exit() { panel_corner && xdotool mousemove $((panel_x + 7 + 36)) $((panel_y + 46 + 16)) click 1; }

# ---------------------------------------------------------------------------
part_startup() {
  start_x || return 1
  local runs=${STARTUP_RUNS:-11}
  : >"$work/startup.rotation"
  : >"$work/startup.minimal"
  : >"$work/startup.text"
  for i in $(seq "$runs"); do
    launch "${rotation_titles[@]}" -- "$rotation" || return 1
    echo "$(field mapped_ms "$probe") $(field idle_ms "$probe")" >>"$work/startup.rotation"
    end_started
    launch "${minimal_titles[@]}" -- "$minimal" || return 1
    echo "$(field mapped_ms "$probe") $(field idle_ms "$probe")" >>"$work/startup.minimal"
    end_started
    launch "${minimal_titles[@]}" -- "$minimal" --text || return 1
    echo "$(field mapped_ms "$probe") $(field idle_ms "$probe")" >>"$work/startup.text"
    end_started
  done
  local rm ri mm mi tm ti
  rm=$(cut -d' ' -f1 "$work/startup.rotation" | median)
  ri=$(cut -d' ' -f2 "$work/startup.rotation" | median)
  mm=$(cut -d' ' -f1 "$work/startup.minimal" | median)
  mi=$(cut -d' ' -f2 "$work/startup.minimal" | median)
  tm=$(cut -d' ' -f1 "$work/startup.text" | median)
  ti=$(cut -d' ' -f2 "$work/startup.text" | median)
  echo "== start-up under Xvfb, medians of $runs runs each (ms from exec)"
  printf '%-12s %14s %14s\n' "" "windows shown" "and idle"
  printf '%-12s %14.1f %14.1f\n' rotation "$rm" "$ri"
  printf '%-12s %14.1f %14.1f\n' minimal_qt "$mm" "$mi"
  printf '%-12s %14s %14s\n' ratio "$(ratio "$rm" "$mm")" "$(ratio "$ri" "$mi")"
  printf '%-12s %14.1f %14.1f   (one button of text: fontconfig and a font)\n' "minimal_qt --text" "$tm" "$ti"
  printf '%-12s %14s %14s\n' "rotation / --text" "$(ratio "$rm" "$tm")" "$(ratio "$ri" "$ti")"
  echo "goal: shown and idle at most 1.3x minimal_qt: $(verdict "$(ratio "$ri" "$mi")" "<=" 1.3)"
}

# ---------------------------------------------------------------------------
idle_spell() { # label pid: counts wake-ups over IDLE_SECONDS, with strace when there
  local label=$1 pid=$2 seconds=${IDLE_SECONDS:-10} counts
  "$xprobe" idle "$pid" --quiet 500 >/dev/null || { echo "$label: never idle" >&2; return 1; }
  if command -v strace >/dev/null; then
    strace -f -c -p "$pid" -o "$work/strace.$label" 2>/dev/null &
    strace_pid=$!
    sleep 0.5 # attached
  fi
  counts=$("$xprobe" wakeups "$pid" "$seconds")
  if [[ -n $strace_pid ]]; then
    kill -INT "$strace_pid" 2>/dev/null
    wait "$strace_pid" 2>/dev/null
    strace_pid=
  fi
  printf '%-28s %9s %9s %8s %6s %8s\n' "$label" "$(field switches "$counts")" "$(field cpu_us "$counts")" \
    "$(field threads "$counts")" "$(field ended "$counts")" "$(field started "$counts")"
  field switches "$counts" >"$work/wakeups.$label"
}
part_idle() {
  start_x || return 1
  echo "== idle over ${IDLE_SECONDS:-10} s: context switches of all threads (each a wake-up), CPU"
  printf '%-28s %9s %9s %8s %6s %8s\n' "" switches cpu_us threads ended started
  launch "${minimal_titles[@]}" -- "$minimal" || return 1
  idle_spell minimal_qt "$(field wmpid "$probe")"
  end_started
  launch "${rotation_titles[@]}" -- "$rotation" || return 1
  local pid
  pid=$(field wmpid "$probe")
  idle_spell rotation-after-start "$pid"
  click_draw || { echo "no control panel to click" >&2; return 1; }
  idle_spell rotation-after-draw "$pid"
  end_started
  local base a b
  base=$(cat "$work/wakeups.minimal_qt")
  a=$(cat "$work/wakeups.rotation-after-start")
  b=$(cat "$work/wakeups.rotation-after-draw")
  echo "wake-ups beyond minimal_qt: after start $((a - base)), after Draw $((b - base))"
  echo "goal: none from the program's own code: $([[ $a -le $base && $b -le $base ]] && echo met || echo "missed (see the system calls below)")"
  echo "(Qt's global thread pool, which drew the picture, ends its idle workers 30 s after their last job: one wake-up each, Qt's own)"
  for f in "$work"/strace.*; do
    [[ -e $f ]] || continue
    echo "-- system calls (strace -f -c), ${f##*/strace.}:"
    # strace -c writes nothing when it saw no call at all
    grep -E '^ *[0-9]' "$f" | grep -v ' total$' | awk '{print "   " $NF ": " $4 " calls"}' | head -8
    grep -q '^ *[0-9]' "$f" || echo "   none"
  done
}

# ---------------------------------------------------------------------------
max_rss_kb() { sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$1"; }
wait_gone() { for _ in $(seq 200); do alive "$1" || return 0; sleep 0.05; done; return 1; }
part_memory() {
  start_x || return 1
  [[ -x /usr/bin/time ]] || { echo "needs GNU time at /usr/bin/time" >&2; return 1; }
  local runs=${MEMORY_RUNS:-5} pid wmpid
  : >"$work/rss.rotation"
  : >"$work/rss.minimal"
  for i in $(seq "$runs"); do
    launch "${rotation_titles[@]}" -- /usr/bin/time -v -o "$work/time.rotation" "$rotation" || return 1
    pid=$(field pid "$probe")
    wmpid=$(field wmpid "$probe")
    click_draw || return 1
    "$xprobe" idle "$wmpid" --quiet 500 >/dev/null || return 1
    click_exit || return 1
    wait_gone "$pid" || { echo "rotation did not end at Exit" >&2; return 1; }
    end_started
    max_rss_kb "$work/time.rotation" >>"$work/rss.rotation"

    launch "${minimal_titles[@]}" -- /usr/bin/time -v -o "$work/time.minimal" "$minimal" || return 1
    pid=$(field pid "$probe")
    "$xprobe" close "Minimal Qt" || return 1
    if ! wait_gone "$pid"; then
      echo "minimal_qt still runs 10 s after the close request; asking again" >&2
      "$xprobe" close "Minimal Qt" >&2
      wait_gone "$pid" || { echo "minimal_qt did not end when closed" >&2; return 1; }
    fi
    end_started
    max_rss_kb "$work/time.minimal" >>"$work/rss.minimal"
  done
  local r m
  r=$(median <"$work/rss.rotation")
  m=$(median <"$work/rss.minimal")
  echo "== peak resident memory (GNU time, Maximum resident set size), medians of $runs runs"
  printf '%-40s %8.1f MB\n' "rotation: start, Draw, Exit" "$(awk -v k="$r" 'BEGIN {print k / 1024}')"
  printf '%-40s %8.1f MB\n' "minimal_qt: start, close" "$(awk -v k="$m" 'BEGIN {print k / 1024}')"
  local d
  d=$(awk -v a="$r" -v b="$m" 'BEGIN {printf "%.1f", (a - b) / 1024}')
  printf '%-40s %8s MB (ratio %s)\n' "difference" "$d" "$(ratio "$r" "$m")"
  echo "goal: at most 10 MB above minimal_qt: $(verdict "$d" "<=" 10)"
}

# ---------------------------------------------------------------------------
# One "Draw" at the given pace: the CPU time and the wake-ups of all the
# program's threads from just before the click until 7 s after it (the
# paced scan takes 5).
paced_draw() { # pace -> "cpu_us switches"
  launch "${rotation_titles[@]}" -- env ROTATION_PACE="$1" "$rotation" || return 1
  local pid counts
  pid=$(field wmpid "$probe")
  "$xprobe" idle "$pid" --quiet 500 >/dev/null || { echo "rotation never idle" >&2; return 1; }
  "$xprobe" wakeups "$pid" 7 >"$work/pace.counts" &
  local counter=$!
  sleep 0.3
  click_draw || { echo "no control panel to click" >&2; return 1; }
  wait "$counter"
  counts=$(cat "$work/pace.counts")
  end_started
  echo "$(field cpu_us "$counts") $(field switches "$counts")"
}
part_pace() {
  start_x || return 1
  local runs=${PACE_RUNS:-5} line
  : >"$work/pace.0"
  : >"$work/pace.5"
  for i in $(seq "$runs"); do
    line=$(paced_draw 0) || return 1
    echo "$line" >>"$work/pace.0"
    line=$(paced_draw 5) || return 1
    echo "$line" >>"$work/pace.5"
  done
  local c0 c5 s0 s5
  c0=$(cut -d' ' -f1 "$work/pace.0" | median)
  c5=$(cut -d' ' -f1 "$work/pace.5" | median)
  s0=$(cut -d' ' -f2 "$work/pace.0" | median)
  s5=$(cut -d' ' -f2 "$work/pace.5" | median)
  echo "== \"Draw\" with 60 under Xvfb, 7 s from the click, medians of $runs runs each"
  printf '%-24s %12s %12s\n' "" "CPU ms" "wake-ups"
  printf '%-24s %12.1f %12s\n' "no pace" "$(awk -v u="$c0" 'BEGIN {print u / 1000}')" "$s0"
  printf '%-24s %12.1f %12s\n' "--pace 5" "$(awk -v u="$c5" 'BEGIN {print u / 1000}')" "$s5"
  echo "CPU ratio paced / unpaced: $(ratio "$c5" "$c0"); goal at most 1.5: $(verdict "$(ratio "$c5" "$c0")" "<=" 1.5)"
}

# ---------------------------------------------------------------------------
now_ns() { date +%s%N; }
part_gif() {
  local runs=${GIF_RUNS:-21} t
  : >"$work/gif.png"
  : >"$work/gif.gif"
  for i in $(seq "$runs"); do
    t=$(now_ns); "$render" -o "$work/out.png" || return 1; echo $(($(now_ns) - t)) >>"$work/gif.png"
    t=$(now_ns); "$render" -o "$work/scan.gif" || return 1; echo $(($(now_ns) - t)) >>"$work/gif.gif"
  done
  local png gif size
  png=$(median <"$work/gif.png")
  gif=$(median <"$work/gif.gif")
  size=$(stat -c %s "$work/scan.gif")
  echo "== rotation-render for 60 at the defaults, whole processes, medians of $runs runs each"
  printf '%-32s %8.1f ms\n' "-o out.png" "$(awk -v n="$png" 'BEGIN {print n / 1e6}')"
  printf '%-32s %8.1f ms  (%d bytes)\n' "-o scan.gif" "$(awk -v n="$gif" 'BEGIN {print n / 1e6}')" "$size"
  echo "ratio gif / png: $(ratio "$gif" "$png"); goal at most 3: $(verdict "$(ratio "$gif" "$png")" "<=" 3)"
  echo "size under 1 MB: $( ((size < 1000000)) && echo met || echo missed)"
}

# ---------------------------------------------------------------------------
hyperfine_medians() { # json -> the medians of its commands in seconds, one a line
  awk '/"median":/ {gsub(/[,]/, "", $2); print $2}' "$1"
}
part_render() {
  need hyperfine || return 1
  [[ -x $convert ]] || { echo "needs ImageMagick's $convert" >&2; return 1; }
  "$render" -a 180 -o "$work/in.png" || return 1
  hyperfine -N --warmup 3 --runs "${RENDER_RUNS:-30}" --export-json "$work/render.json" \
    "$render -o $work/ours.png" "$convert $work/in.png -rotate 60 $work/theirs.png" >"$work/render.log" 2>&1 ||
    { cat "$work/render.log" >&2; return 1; }
  local ours theirs
  { read -r ours; read -r theirs; } < <(hyperfine_medians "$work/render.json")
  echo "== a 500 x 500 picture rotated by 60 degrees, whole processes (hyperfine medians)"
  printf '%-50s %8.1f ms\n' "rotation-render -o out.png" "$(awk -v s="$ours" 'BEGIN {print s * 1000}')"
  printf '%-50s %8.1f ms\n' "convert in.png -rotate 60 out.png" "$(awk -v s="$theirs" 'BEGIN {print s * 1000}')"
  echo "ratio ours / convert: $(ratio "$ours" "$theirs"); goal at most 1 (no slower): $(verdict "$(ratio "$ours" "$theirs")" "<=" 1)"
}

# ---------------------------------------------------------------------------
part_growth() {
  need hyperfine || return 1
  local sizes=(500 1000 2000 4000) n runs
  hyperfine -N --warmup 2 --runs 10 --export-json "$work/size1.json" "$render --size 1 -o $work/one.png" \
    >/dev/null 2>&1 || return 1
  local fixed
  fixed=$(hyperfine_medians "$work/size1.json")
  echo "== rotation-render --size N: hyperfine medians; the fixed start is --size 1 ($(awk -v s="$fixed" 'BEGIN {printf "%.1f", s * 1000}') ms)"
  printf '%6s %10s %12s %14s %14s %14s\n' N "png ms" "ns/pixel" "net ns/pixel" "ppm ms" "png encode ms"
  : >"$work/growth"
  for n in "${sizes[@]}"; do
    runs=$((n >= 4000 ? 5 : 10))
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/g$n.json" \
      "$render --size $n -o $work/g$n.png" "$render --size $n -o $work/g$n.ppm" >/dev/null 2>&1 || return 1
    local png ppm
    { read -r png; read -r ppm; } < <(hyperfine_medians "$work/g$n.json")
    awk -v n="$n" -v png="$png" -v ppm="$ppm" -v fixed="$fixed" 'BEGIN {
      px = n * n
      printf "%6d %10.1f %12.1f %14.1f %14.1f %14.1f\n", n, png * 1e3, png * 1e9 / px,
             (png - fixed) * 1e9 / px, ppm * 1e3, (png - ppm) * 1e3
      printf "%s %s\n", png * 1e9 / px, (png - fixed) * 1e9 / px > "/dev/stderr"
    }' 2>>"$work/growth"
  done
  local first last
  first=$(head -1 "$work/growth" | cut -d' ' -f1)
  last=$(tail -1 "$work/growth" | cut -d' ' -f1)
  local spread
  spread=$(awk -v a="$first" -v b="$last" 'BEGIN {r = a > b ? a / b : b / a; printf "%.2f", r}')
  local netspread
  netspread=$(awk -v a="$(head -1 "$work/growth" | cut -d' ' -f2)" -v b="$(tail -1 "$work/growth" | cut -d' ' -f2)" \
    'BEGIN {r = a > b ? a / b : b / a; printf "%.2f", r}')
  echo "time per pixel from N = ${sizes[0]} to ${sizes[-1]}: factor $spread (without the fixed start: $netspread)"
  echo "goal: within 1.5x: $(verdict "$spread" "<=" 1.5)"
}

status=0
for p in "${parts[@]}"; do
  case $p in
    all) part_startup || status=1; part_idle || status=1; part_memory || status=1
         part_render || status=1; part_growth || status=1; part_pace || status=1
         part_gif || status=1 ;;
    startup|idle|memory|render|growth|pace|gif) "part_$p" || status=1 ;;
    *) echo "unknown part '$p'" >&2; status=2 ;;
  esac
done
exit $status
