#!/usr/bin/env python3
"""Times commands in alternation: run 1 of each, then run 2 of each, and so on,
so that a busy spell of a shared machine falls on all of them alike. Prints
each command's median wall time and its ratio to the first command's.

    bench/alternate.py RUNS 'COMMAND' 'COMMAND'...

Each command is split as a shell would split it (no shell runs it); its
output goes to /dev/null, and a command that fails ends the measurement.
One warm-up run of each comes first and is not counted.
"""
import shlex
import statistics
import subprocess
import sys
import time


def run(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    if len(sys.argv) < 3 or not sys.argv[1].isdigit():
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    commands = [shlex.split(c) for c in sys.argv[2:]]
    times = [[] for _ in commands]
    try:
        for argv in commands:
            run(argv)
        for _ in range(runs):
            for argv, spent in zip(commands, times):
                spent.append(run(argv))
    except subprocess.CalledProcessError as e:
        sys.exit(f"alternate.py: {shlex.join(e.cmd)} failed with exit status {e.returncode}")
    base = statistics.median(times[0])
    for text, spent in zip(sys.argv[2:], times):
        median = statistics.median(spent)
        print(f"{median * 1000:9.1f} ms  {median / base:6.3f}x  "
              f"(min {min(spent) * 1000:.1f}, max {max(spent) * 1000:.1f})  {text}")


if __name__ == "__main__":
    main()
