#!/usr/bin/env bash
# fuzz/run stopped: with TERM (to the script alone) and with INT (to its
# process group, as Ctrl-C in a terminal does) it stops both fuzzers, says
# "interrupted" and exits 143 or 130, and reports no failure.
set -u
set -m # the run gets a process group of its own, and INT is not ignored in it
# A signal ignored when this script started (nohup, a script's "cmd &", some CI
# runners) stays ignored in everything it starts, and bash can neither trap
# nor reset it; env(1) resets INT and TERM to their defaults for the run, so
# fuzz/run's traps take as they do from a terminal. (exec: the background
# job's process id is the run's own.)
start_run() { exec env --default-signal=INT,TERM "$root/fuzz/run" "$@"; }
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp) || { echo "FAIL: mktemp could not make a scratch file"; exit 1; }
trap 'rm -f "$out"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

for case in "TERM 143 script" "INT 130 group"; do
  read -r signal want target <<<"$case"
  start_run 600 >"$out" 2>&1 &
  run=$!
  fuzzers=
  for _ in $(seq 1200); do # the build first, if anything changed
    fuzzers=$(pgrep -P "$run" '^fuzz_' | tr '\n' ' ')
    [[ $(wc -w <<<"$fuzzers") == 2 ]] && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  if [[ $(wc -w <<<"$fuzzers") != 2 ]]; then
    fail "$signal: the two fuzzers never ran"; cat "$out"
    kill -TERM "$run" 2>/dev/null; wait "$run"
    continue
  fi
  if [[ $target == group ]]; then kill "-$signal" -- "-$run"; else kill "-$signal" "$run"; fi
  wait "$run"
  status=$?
  [[ $status == "$want" ]] || fail "$signal: exit $status, wanted $want"
  grep -qx "fuzz/run: interrupted" "$out" || { fail "$signal: no 'interrupted'"; cat "$out"; }
  grep -q "FAILED" "$out" && { fail "$signal: reported as a failure"; cat "$out"; }
  for pid in $fuzzers; do
    kill -0 "$pid" 2>/dev/null && { fail "$signal: fuzzer $pid still runs"; kill "$pid"; }
  done
done
echo "fuzz/run interruption checks: $failures failed"
exit $((failures > 0))
