#!/usr/bin/env bash
# Two builds of rotation-render (on the two arithmetic back ends, or on two
# processors) must write the same files: for every entry below, the same exit
# status, the same message and the same bytes in every file, and explain a
# pixel in the same words, every number to the last digit.
#
#   tests/render/same_pictures.sh [--same-arithmetic] RENDER_A RENDER_B [ENTRY...]
#
# A renderer is an absolute path, or a command with words before the path
# (an emulator, say), split at blanks. --same-arithmetic: the two are one
# back end built on two systems (Debian 12's libraries against Debian 13's),
# so they may say the same version.
set -u
same_arithmetic=no
[[ ${1:-} == --same-arithmetic ]] && { same_arithmetic=yes; shift; }
read -r -a render_a <<<"$1"
read -r -a render_b <<<"$2"
shift 2
entries=("$@")
if ((${#entries[@]} == 0)); then
  entries=(60 -10 0 180 -60 90 -90 45 137.5 1e21 1e-400 1e400 1e6000 "-60 " 1.5.2 abc
    33.333333333333333333 -123.456789012345678901 0.1 359.99999999999999 12345.6789 -98765.4321
    1e18 9.2233720368547758e18)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# What is compared: two builds that say the same (x87 against x87, say)
# would prove nothing about the other back end.
version_a=$("${render_a[@]}" --version 2>&1)
version_b=$("${render_b[@]}" --version 2>&1)
echo "same_pictures: '$version_a' against '$version_b'"
if [[ $same_arithmetic == no && $version_a == "$version_b" ]]; then
  echo "FAIL: both renderers run on the same arithmetic; compare the x87 build with the mpfr one"
  exit 1
fi

run() { # dir, renderer..., then -- and the options
  local dir=$1
  shift
  mkdir -p "$work/$dir"
  local cmd=()
  while [[ $1 != -- ]]; do cmd+=("$1"); shift; done
  shift
  (cd "$work/$dir" && "${cmd[@]}" "$@" >out.txt 2>err.txt; echo $? >status.txt)
}

i=0
for entry in "${entries[@]}"; do
  i=$((i + 1))
  # the counting scan as well as the plain one, every few entries
  extra=()
  ((i % 4 == 0)) && extra=(--stats --before before.png)
  # a hole at 60, a copy of a copy at -10, and so on round
  pixels=(150,11 196,382 250,250 42,216 177,18)
  extra+=(--explain "${pixels[(i - 1) % ${#pixels[@]}]}")
  run "$i/a" "${render_a[@]}" -- -a "$entry" "${extra[@]}" -o out.png
  run "$i/b" "${render_b[@]}" -- -a "$entry" "${extra[@]}" -o out.png
  # the messages name the program the same way in both
  if ! diff -r "$work/$i/a" "$work/$i/b" >/dev/null; then
    echo "FAIL entry '$entry': the two renderers differ:"
    diff -r "$work/$i/a" "$work/$i/b" | head -n 5
    failures=$((failures + 1))
  fi
done
echo "same_pictures: ${#entries[@]} entries, $failures differ"
((failures == 0))
