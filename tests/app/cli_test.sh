#!/usr/bin/env bash
# rotation from the outside, without any display: --help and --version, bad
# options, and the one line when no display or no platform asked for can be
# used (never Qt's abort).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../output_to.sh"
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

# Standard output is checked at the end, as rotation-render checks it:
# --help or --version that could not be written is an error, said.
while read -r name target reason; do
  for args in --help --version; do
    output_to "$target" "${nodisplay[@]}" "$rotation" "$args" 2>err.txt
    status=$?
    expect "$args to $name: exit 1 (got $status)" test "$status" = 1
    expect "$args to $name: said" holds err.txt "rotation: write error: $reason"
  done
done <<'EOF'
full /dev/full No space left on device
pipe gone Broken pipe
EOF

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

# A platform that cannot be used: one line and status 1, never Qt's abort.
# The package brings no Wayland plugin; where one is installed, nothing
# answers for it here either.
one_line_naming() { # text
  [[ $(wc -l <err.txt) == 1 ]] && head -1 err.txt | grep -q "^rotation: " && grep -qF -- "$1" err.txt
}
check "QT_QPA_PLATFORM=wayland" 1 "${nodisplay[@]}" QT_QPA_PLATFORM=wayland "$rotation"
expect "QT_QPA_PLATFORM=wayland: one line" one_line_naming wayland
check "-platform wayland" 1 "${nodisplay[@]}" "$rotation" -platform wayland
expect "-platform wayland: one line" one_line_naming wayland
check "-platform wayland over DISPLAY" 1 "${nodisplay[@]}" DISPLAY=:65000 "$rotation" -platform wayland
expect "-platform wayland over DISPLAY: one line" one_line_naming wayland
check "QT_QPA_PLATFORM=wayland;xcb" 1 "${nodisplay[@]}" "QT_QPA_PLATFORM=wayland;xcb" "$rotation"
expect "wayland;xcb: one line for both" one_line_naming "none of the platforms 'wayland;xcb' can be used:"
expect "wayland;xcb: the display named" grep -qF "cannot open the display ''" err.txt
check "a platform Qt has no plugin for" 1 "${nodisplay[@]}" QT_QPA_PLATFORM=nosuch "$rotation"
expect "no plugin: named, with those there are" one_line_naming "Qt has no platform plugin 'nosuch' here (it has "
expect "no plugin: xcb among those there are" grep -qE "it has .*xcb" err.txt
# A list whose later platform can be used: the program starts on it (and
# runs until it is stopped).
check "a later platform usable" 124 "${nodisplay[@]}" "QT_QPA_PLATFORM=nosuch;offscreen" timeout 3 "$rotation"
expect "a later platform usable: no line of ours" sh -c '! grep -q "^rotation:" err.txt'

# A display's name is quoted as rotation-render quotes names: escape
# sequences shown as \xNN, a long name shortened.
check "display with escape sequences" 1 "${nodisplay[@]}" "DISPLAY=$(printf '\033]0;owned\007:1')" "$rotation"
expect "escape sequences shown as \\xNN" \
  holds err.txt "rotation: cannot open the display '\\x1b]0;owned\\x07:1'; it needs an X server or a Wayland session"
check "-display with escape sequences" 1 "${nodisplay[@]}" "$rotation" -display "$(printf ':1\033[2J')"
expect "-display: escape sequences shown as \\xNN" grep -qF "display ':1\\x1b[2J'" err.txt
long=$(head -c 100000 /dev/zero | tr '\0' d)
check "display of 100 kB" 1 "${nodisplay[@]}" DISPLAY="$long" "$rotation"
expect "display of 100 kB shortened" \
  holds err.txt "rotation: cannot open the display '$(head -c 60 /dev/zero | tr '\0' d)...'; it needs an X server or a Wayland session"

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "rotation's command line: all checks passed"
