#!/usr/bin/env bash
# rotation from the outside, without any display: --help and --version, bad
# options, and the one line when no display or no platform asked for can be
# used (never Qt's abort).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../output_to.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
rotation=$1
work=$(mktemp -d) || { echo "FAIL: mktemp -d"; exit 1; }
xvfb_pid=
clean_up_on_exit "$work" xvfb_pid
cd "$work"
failures=0
skipped=0

# A part that cannot run here: said, and the whole test reported as
# skipped (77) at the end, so that scripts/test, which must run everything,
# fails on it.
skip() { echo "SKIP $*"; skipped=$((skipped + 1)); }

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
# The options part is written from the options: the X toolkit's with one
# dash, Qt's own (read again by Qt) only named in the text.
for option in "-display NAME" "-iconic" "-maximized" "--pace SECONDS" "--method NAME" "-h, --help" "--version"; do
  expect "help lists $option" grep -qE -- "^ +$option( |\$)" out.txt
done
expect "help lists none of Qt's options" test -z "$(grep -E -- '^ +--?(platform|style|reverse)( |$)' out.txt)"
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
# Closed at the start (>&-): said as such.
for args in --help --version; do
  "${nodisplay[@]}" "$rotation" "$args" >&- 2>err.txt
  status=$?
  expect "$args, output closed: exit 1 (got $status)" test "$status" = 1
  expect "$args, output closed: said" holds err.txt "rotation: standard output is closed"
done

usage="usage: rotation [options]   (try --help)"
check "unknown option" 2 "${nodisplay[@]}" "$rotation" --bogus
expect "unknown option: one line and the hint" holds err.txt "rotation: unknown option '--bogus'" "$usage"
expect "nothing on standard output" test ! -s out.txt
check "stray argument" 2 "${nodisplay[@]}" "$rotation" -iconic picture.png
expect "stray argument named" holds err.txt "rotation: unexpected argument 'picture.png'" "$usage"
check "missing value" 2 "${nodisplay[@]}" "$rotation" -display
expect "missing value named" holds err.txt "rotation: -display needs a value" "$usage"

# QT_SCALE_FACTOR that the program cannot use (Qt crashed at -1, waited
# for ever at 0, nan and 1e9, made a window of 5.2 GB at 100): refused as a
# bad ROTATION_PACE is, before any display is opened.
while read -r value; do
  check "QT_SCALE_FACTOR=$value" 2 "${nodisplay[@]}" QT_SCALE_FACTOR="$value" "$rotation"
  expect "QT_SCALE_FACTOR=$value: one line and the hint" \
    holds err.txt "rotation: QT_SCALE_FACTOR wants a factor from 1 to 8, not '$value'" "$usage"
done <<'EOF'
-1
-2
0
nan
inf
1e9
100
8.5
0.5
two
2x
EOF
# --method takes the names of rotation-render's, and refuses others in its
# words, before any display is opened.
while read -r value; do
  check "--method '$value'" 2 "${nodisplay[@]}" "$rotation" --method "$value"
  expect "--method '$value': one line and the hint" \
    holds err.txt "rotation: --method wants forward, inverse, shear, bilinear or exact, not '$value'" "$usage"
done <<'EOF'
backward
Inverse

forward,inverse
EOF
for value in forward inverse shear bilinear exact; do
  check "--method $value" 124 "${nodisplay[@]}" QT_QPA_PLATFORM=offscreen timeout 3 "$rotation" --method "$value"
  expect "--method $value: no line of ours" sh -c '! grep -q "^rotation:" err.txt'
done
check "ROTATION_PACE bad" 2 "${nodisplay[@]}" ROTATION_PACE=soon "$rotation"
expect "ROTATION_PACE bad: one line and the hint" \
  holds err.txt "rotation: ROTATION_PACE wants seconds from 0 to 3600, not 'soon'" "$usage"
# The factors it takes, as Qt reads them, and empty (no scaling): the
# program starts (and runs until it is stopped).
for value in 1 1.5 " 2" 8 ""; do
  check "QT_SCALE_FACTOR='$value'" 124 "${nodisplay[@]}" QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="$value" \
    timeout 3 "$rotation"
  expect "QT_SCALE_FACTOR='$value': no line of ours" sh -c '! grep -q "^rotation:" err.txt'
done

check "no display" 1 "${nodisplay[@]}" "$rotation"
expect "no display: one line" \
  holds err.txt "rotation: cannot open the display ''; it needs an X server or a Wayland session"
# A display that no server serves: its name is in the message.
check "dead display" 1 "${nodisplay[@]}" DISPLAY=:65000 "$rotation" -iconic
expect "dead display named" \
  holds err.txt "rotation: cannot open the display ':65000'; it needs an X server or a Wayland session"
check "-display wins" 1 "${nodisplay[@]}" DISPLAY=:65000 "$rotation" -display :65001
expect "-display named" grep -q "display ':65001'" err.txt
# The Wayland platform, where Qt has it (Debian's qt6-wayland, which the
# package does not bring), finds no compositor in a runtime folder of the
# test's own; where Qt lacks it, the plugin is what is missing. Either is
# the one line, and the test holds for both.
runtime=$work/runtime
mkdir -m 700 "$runtime"
nodisplay+=(-u WAYLAND_SOCKET XDG_RUNTIME_DIR="$runtime")
no_wayland() { # socket name
  echo "Qt has no platform plugin 'wayland' here"
  echo "no Wayland compositor answers at '$runtime/$1'"
}
# the one line says one of the reasons from stdin, between $1 and $2
one_line_of() { # before, after
  local reason
  [[ $(wc -l <err.txt) == 1 ]] || return 1
  while read -r reason; do
    case $(cat err.txt) in "rotation: $1$reason"*"$2") return 0 ;; esac
  done
  return 1
}
check "Wayland session without XWayland" 1 "${nodisplay[@]}" WAYLAND_DISPLAY=wayland-65000 "$rotation"
expect "XWayland and Wayland named" one_line_of "cannot open the display ''; " \
  "; in a Wayland session it needs XWayland, or Qt's Wayland plugin and the compositor" \
  < <(no_wayland wayland-65000)

# A platform that cannot be used: one line and status 1, never Qt's abort.
one_line_naming() { # text
  [[ $(wc -l <err.txt) == 1 ]] && head -1 err.txt | grep -q "^rotation: " && grep -qF -- "$1" err.txt
}
check "QT_QPA_PLATFORM=wayland" 1 "${nodisplay[@]}" QT_QPA_PLATFORM=wayland "$rotation"
expect "QT_QPA_PLATFORM=wayland: one line" one_line_of "" "" < <(no_wayland wayland-0)
check "-platform wayland" 1 "${nodisplay[@]}" "$rotation" -platform wayland
expect "-platform wayland: one line" one_line_of "" "" < <(no_wayland wayland-0)
check "-platform wayland over DISPLAY" 1 "${nodisplay[@]}" DISPLAY=:65000 "$rotation" -platform wayland
expect "-platform wayland over DISPLAY: one line" one_line_of "" "" < <(no_wayland wayland-0)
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

# A byte that is not UTF-8 is shown as itself, not as what decoding made of it.
check "display not UTF-8" 1 "${nodisplay[@]}" "DISPLAY=:1$(printf '\377')" "$rotation"
expect "display not UTF-8: its byte" \
  holds err.txt "rotation: cannot open the display ':1\\xff'; it needs an X server or a Wayland session"
# Qt reads -platform, -display and -platformpluginpath only with their values
# as the next argument: "=" would check one thing and open another.
check "-platform=offscreen" 2 "${nodisplay[@]}" "$rotation" -platform=offscreen
expect "-platform=offscreen: the form Qt reads" holds err.txt \
  "rotation: -platform takes its value as the next argument, as Qt reads it: '-platform offscreen', not '-platform=offscreen'" \
  "$usage"
check "--platform=offscreen" 2 "${nodisplay[@]}" "$rotation" --platform=offscreen
# Names as Qt reads them: nothing trimmed.
check "a blank before the platform" 1 "${nodisplay[@]}" "QT_QPA_PLATFORM= offscreen" "$rotation"
expect "a blank before the platform: one line" one_line_naming "Qt has no platform plugin ' offscreen' here"
# A platform whose plugin cannot start here: Qt's fatal error becomes one
# line and status 1. offscreen with a configuration file that is not there
# fails anywhere; eglfs, linuxfb and minimalegl fail where there is no
# display device (DRM, frame buffer), as on a build machine.
while read -r how value reason; do
  if [[ $how == device ]]; then
    if compgen -G "/dev/dri/*" >/dev/null || compgen -G "/dev/fb[0-9]*" >/dev/null; then
      skip "$value: this machine has a display device, where it might start"
      continue
    fi
    how=env
  fi
  if [[ $how == env ]]; then
    check "QT_QPA_PLATFORM=$value" 1 "${nodisplay[@]}" "QT_QPA_PLATFORM=$value" "$rotation"
  else
    check "-platform $value" 1 "${nodisplay[@]}" "$rotation" -platform "$value"
  fi
  expect "$value: one line" \
    holds err.txt "rotation: cannot start Qt's platform '$value': '$reason'"
done <<'EOF'
env offscreen:configfile=/nonexistent Could not find platform config file /nonexistent
device eglfs Could not find DRM device!
device eglfs;offscreen Could not find DRM device!
device linuxfb Cannot create window: no screens available
argument eglfs Could not find DRM device!
EOF

# A live X server of the test's own, which wants authorization: a screen it
# lacks, a client without the cookie, and the server stopped (it accepts
# connections and never answers) each get one line and status 1, where Qt
# aborted, crashed or waited for ever.
if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  echo "FAIL: Xvfb and xauth are needed (scripts/setup --test installs them)"
  failures=$((failures + 1))
else
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  xauth -q -f server.auth add :0 . "$cookie" 2>/dev/null
  if ! start_xvfb "$work" 640x480x24 -auth "$work/server.auth"; then
    echo "FAIL: Xvfb could not start:"; sed 's/^/  /' xvfb.log; failures=$((failures + 1))
  else
    xauth -q -f client.auth add "$xvfb_display" . "$cookie" 2>/dev/null
    with_x=(env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM XAUTHORITY="$work/client.auth")
    check "screen 0 of the live server" 124 "${with_x[@]}" DISPLAY="$xvfb_display.0" timeout 5 "$rotation"
    expect "screen 0: no line of ours" sh -c '! grep -q "^rotation:" err.txt'
    # Qt's words of its own set-up, where XDG_RUNTIME_DIR is not set (ssh,
    # su, a container) or names a folder open to others, are held back:
    # nothing is said.
    mkdir -m 0755 runtime-open
    for runtime in unset "$work/runtime-open"; do
      if [[ $runtime == unset ]]; then how=(-u XDG_RUNTIME_DIR); else how=(XDG_RUNTIME_DIR="$runtime"); fi
      check "XDG_RUNTIME_DIR $runtime" 124 "${with_x[@]}" env "${how[@]}" DISPLAY="$xvfb_display" timeout 5 "$rotation"
      expect "XDG_RUNTIME_DIR $runtime: nothing said" test ! -s err.txt
    done
    # libxcb keeps the screen in an int: 99999999999 is 1215752191 there,
    # 4294967296 screen 0; the screen is said as the name gives it.
    for screen in 1 -1 "'99999999999'" "'4294967296'"; do
      named=${screen//\'/}
      check "screen $named" 1 "${with_x[@]}" DISPLAY="$xvfb_display.$named" timeout 20 "$rotation"
      expect "screen $named: one line" holds err.txt \
        "rotation: the X server on '$xvfb_display.$named' has no screen $screen"
    done
    check "no cookie" 1 "${with_x[@]}" XAUTHORITY="$work/none" DISPLAY="$xvfb_display" timeout 20 "$rotation"
    expect "no cookie: the server's reason, quoted" holds err.txt \
      "rotation: the X server on '$xvfb_display' refused the connection: 'Authorization required, but no authorization protocol specif...'"
    kill -STOP "$xvfb_pid"
    check "a server that never answers" 1 "${with_x[@]}" DISPLAY="$xvfb_display" timeout 20 "$rotation"
    kill -CONT "$xvfb_pid"
    expect "a server that never answers: one line" holds err.txt \
      "rotation: the X server on '$xvfb_display' does not answer (waited 5 seconds)"
  fi
fi

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
((skipped == 0)) || { echo "$skipped part(s) skipped"; exit 77; }
echo "rotation's command line: all checks passed"
