#!/usr/bin/env bash
# rotation from the outside, without any display: --help and --version, bad
# options, and the message when no display can be opened.
set -u
rotation=$1
work=$(mktemp -d) || { echo "FAIL: mktemp -d"; exit 1; }
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# No display of any kind, and no platform chosen from outside.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM)

check() { # name, expected status, command...
  local name=$1 want=$2
  shift 2
  timeout 20 "$@" >out.txt 2>err.txt
  local got=$?
  if [[ $got != "$want" ]]; then
    echo "FAIL $name: exit $got, wanted $want"; cat out.txt err.txt; failures=$((failures + 1))
  fi
}
expect() { # name, condition...
  local name=$1
  shift
  if ! "$@"; then echo "FAIL $name"; failures=$((failures + 1)); fi
}
# the file holds exactly these lines
holds() { local f=$1; shift; printf '%s\n' "$@" | cmp -s - "$f"; }

check help 0 "${nodisplay[@]}" "$rotation" --help
for word in -display -iconic -maximized --version DISPLAY QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR "Exit status"; do
  expect "help names $word" grep -q -- "$word" out.txt
done
expect "help on standard output only" test ! -s err.txt
check "help, one dash" 0 "${nodisplay[@]}" "$rotation" -h
check version 0 "${nodisplay[@]}" "$rotation" --version
expect "version line names the arithmetic ${ROTATION_ARITHMETIC_EXPECTED:?}" grep -qx "rotation [0-9][0-9.]* (arithmetic: $ROTATION_ARITHMETIC_EXPECTED)" out.txt

usage="usage: rotation [options]   (try --help)"
check "unknown option" 2 "${nodisplay[@]}" "$rotation" --bogus
expect "unknown option: one line and the hint" holds err.txt "rotation: unknown option '--bogus'" "$usage"
expect "nothing on standard output" test ! -s out.txt
check "stray argument" 2 "${nodisplay[@]}" "$rotation" -iconic picture.png
expect "stray argument named" holds err.txt "rotation: unexpected argument 'picture.png'" "$usage"
check "missing value" 2 "${nodisplay[@]}" "$rotation" -display
expect "missing value named" holds err.txt "rotation: missing value after '-display'" "$usage"

check "no display" 1 "${nodisplay[@]}" "$rotation"
expect "no display: one line" \
  holds err.txt "rotation: cannot open the display ''; it needs an X server or a Wayland session"
# A display that no server serves: its name is in the message.
check "dead display" 1 "${nodisplay[@]}" DISPLAY=:65000 "$rotation" -iconic
expect "dead display named" \
  holds err.txt "rotation: cannot open the display ':65000'; it needs an X server or a Wayland session"
check "-display wins" 1 "${nodisplay[@]}" DISPLAY=:65000 "$rotation" -display :65001
expect "-display named" grep -q "display ':65001'" err.txt
check "Wayland session without XWayland" 1 "${nodisplay[@]}" WAYLAND_DISPLAY=wayland-65000 "$rotation"
expect "XWayland named" \
  holds err.txt "rotation: cannot open the display ''; in a Wayland session it needs XWayland"

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "rotation's command line: all checks passed"
