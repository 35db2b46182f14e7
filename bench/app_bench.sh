#!/usr/bin/env bash
# "Draw" in the program with its 500 screen updates against the same command
# without them (bench/app_bench), on Qt's offscreen platform and on a real X
# server (an Xvfb of its own), several runs each; prints the ratio of every
# run and their median.
#
#   bench/app_bench.sh BUILD_DIR [RUNS]      (RUNS defaults to 3)
#
# Needs Xvfb (Debian: xvfb) for the X half; without it only the offscreen
# half runs. Starts nothing that outlives it.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
build=${1:?usage: bench/app_bench.sh BUILD_DIR [RUNS]}
runs=${2:-3}
bench=$build/bench/app_bench
[[ -x $bench ]] || { echo "no $bench: build the target app_bench first" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
bench_pid=
clean_up_on_exit "$work" bench_pid xvfb_pid
trap 'exit 130' INT TERM

export QT_ENABLE_HIGHDPI_SCALING=0
unset WAYLAND_DISPLAY

platforms=(offscreen)
if command -v Xvfb >/dev/null; then
  if start_xvfb "$work"; then
    xdisplay=$xvfb_display
    platforms+=(xcb)
  else
    echo "Xvfb did not start; offscreen only" >&2
  fi
else
  echo "Xvfb is not installed; offscreen only" >&2
fi

# One run: the medians of interleaved repetitions, as JSON.
run_once() { # platform output
  local env=(QT_QPA_PLATFORM="$1")
  [[ $1 == xcb ]] && env+=(DISPLAY="$xdisplay")
  env "${env[@]}" "$bench" --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$2" 2>"$2.err" &
  bench_pid=$!
  wait "$bench_pid"
  local status=$?
  bench_pid=
  return $status
}

# Median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '%-9s %4s | %-20s | %-20s | %-13s | %s\n' platform run "with updates ms" "without ms" "ratio" "one repaint us (apart / same)"
printf '%-9s %4s | %-20s | %-20s | %-13s |\n' "" "" "wall / cpu" "wall / cpu" "wall / cpu"
status=0
for platform in "${platforms[@]}"; do
  : >"$work/$platform.ratios"
  for run in $(seq "$runs"); do
    out=$work/$platform-$run.json
    if ! run_once "$platform" "$out"; then
      echo "app_bench failed on $platform:" >&2; sed 's/^/  /' "$out.err" >&2; status=1; continue
    fi
    if grep -q '"error_occurred": true' "$out"; then
      echo "app_bench reported an error on $platform:" >&2; grep '"error_message"' "$out" >&2; status=1; continue
    fi
    # The JSON has one key a line: "name", then "real_time" and "cpu_time".
    awk -v platform="$platform" -v run="$run" '
      /"name":/      { name = $2; gsub(/[",]/, "", name) }
      /"real_time":/ { real[name] = $2 + 0 }
      /"cpu_time":/  { cpu[name] = $2 + 0 }
      END {
        ww = real["BM_DrawWithUpdates_median"]; wc = cpu["BM_DrawWithUpdates_median"]
        ow = real["BM_DrawWithoutUpdates_median"]; oc = cpu["BM_DrawWithoutUpdates_median"]
        apart = real["BM_RepaintPixelApart/real_time_median"] / 141
        same = real["BM_RepaintPixelSame/real_time_median"] / 141
        printf "%-9s %4d | %8.2f / %-9.2f | %8.2f / %-9.2f | %5.2f / %-5.2f | %6.1f / %.1f\n",
               platform, run, ww, wc, ow, oc, ww / ow, wc / oc, apart, same
        printf "%f %f\n", ww / ow, wc / oc > "/dev/stderr"
      }' "$out" 2>>"$work/$platform.ratios"
  done
  if [[ -s $work/$platform.ratios ]]; then
    wall=$(cut -d' ' -f1 "$work/$platform.ratios" | median)
    cpu=$(cut -d' ' -f2 "$work/$platform.ratios" | median)
    verdict=$(awk -v r="$wall" 'BEGIN {print (r <= 2.0 ? "met" : "missed")}')
    printf '%-9s %4s | median ratio of %d runs: wall %.2f, cpu %.2f; goal (wall) at most 2: %s\n' \
      "$platform" all "$(wc -l <"$work/$platform.ratios")" "$wall" "$cpu" "$verdict"
  fi
done
exit $status
