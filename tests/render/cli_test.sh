#!/usr/bin/env bash
# rotation-render from the outside: exit codes, messages, files.
set -u
render=$(realpath "$1")
work=$(mktemp -d) || { echo "FAIL: mktemp -d could not make a scratch folder"; exit 1; }
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

check() { # name, expected status, command...
  local name=$1 want=$2
  shift 2
  "$@" >out.txt 2>err.txt
  local got=$?
  if [[ $got != "$want" ]]; then
    echo "FAIL $name: exit $got, wanted $want"; cat err.txt; failures=$((failures + 1))
  fi
}
expect() { # name, condition...
  local name=$1
  shift
  if ! "$@"; then echo "FAIL $name"; failures=$((failures + 1)); fi
}

check help 0 "$render" --help
expect "help names every option" grep -q -- "--frames DIR" out.txt
check version 0 "$render" --version
expect "version" grep -q "^rotation-render [0-9]" out.txt

check "unknown option" 2 "$render" --bogus -o a.png
expect "usage line" grep -q "^usage: rotation-render" err.txt
check "missing output" 2 "$render" -a 60
check "bad size" 2 "$render" --size 0 -o a.png
check "bad colour" 2 "$render" --color red -o a.png
check "unknown format" 2 "$render" -o a.gif
check "missing value" 2 "$render" -o
check "stray argument" 2 "$render" -o a.png b.png
expect "stray argument named" grep -qx "rotation-render: unexpected argument 'b.png'" err.txt
check "blank in a number" 2 "$render" --size "64 " -o a.png
check "every without frames" 2 "$render" --every 5 -o a.png
expect "no file from a usage error" test ! -e a.png

check "plain run" 0 "$render" -o plain.png
expect "png written" test -s plain.png
check "negative angle as a value" 0 "$render" -a -60 -o minus.png --before minus-before.png
expect "before written" test -s minus-before.png
check "inline value" 0 "$render" --angle=-60 -o minus2.png
expect "same picture either way" cmp -s minus.png minus2.png
check "attached short value" 0 "$render" -a-60 -ominus3.png --
expect "same picture attached" cmp -s minus.png minus3.png
check "bmp and ppm" 0 "$render" -o p.bmp --before p.ppm
expect "ppm header" grep -q "^P6" p.ppm

check "overflow" 1 "$render" -a 1e400 -o err.png --before errb.png
expect "overflow message" grep -qx "rotation-render: angle '1e400': Floating point overflow" err.txt
expect "pictures written at the error" test -s err.png -a -s errb.png
check "infinite angle" 1 "$render" -a 1e6000 -o inf.png
expect "invalid message" grep -qx "rotation-render: angle '1e6000': Invalid floating point operation" err.txt

check "missing folder" 1 "$render" -o no/such/dir/a.png
expect "message names the file" grep -q "cannot write 'no/such/dir/a.png'" err.txt
expect "nothing left behind" test ! -e no
mkdir taken.png && echo keep > taken.png/inside
check "output is a folder" 1 "$render" -o taken.png
expect "folder untouched" grep -qx keep taken.png/inside
expect "no temporary file left" test -z "$(ls -A . | grep -v -E '^(taken.png|frames|.*\.(png|bmp|ppm|txt))$')"

mkdir frames && echo mine > frames/notes.txt && echo old > frames/frame-9999.png
check "frames" 0 "$render" --frames frames --every 100 -o f.png
expect "five frames" test "$(ls frames/frame-*.png | wc -l)" = 5
expect "last frame is the picture" cmp -s frames/frame-0005.png f.png
expect "other files kept" grep -qx mine frames/notes.txt
expect "quiet when not a terminal" test ! -s err.txt

check "stats" 0 "$render" --stats -o s.png
for name in nonwhite plotted dropped onto-nonwhite rotated-again holes; do
  expect "stats line $name" grep -Eq "^$name: [0-9]+$" out.txt
done
expect "sixty rotates nothing twice" grep -qx "rotated-again: 0" out.txt
check "stats minus ten" 0 "$render" --stats -a -10 -o s.png
expect "minus ten rescans copies" grep -Eq "^rotated-again: [1-9]" out.txt

check "size" 0 "$render" --size 64 -o small.png
expect "size written" test -s small.png

echo "cli checks: $failures failed"
exit $((failures > 0))
