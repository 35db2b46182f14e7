#!/usr/bin/env bash
# rotation-render on a full disk: a small tmpfs, filled, in a mount namespace
# of its own (unshare), so nothing outside the test sees it. Every format,
# --before and --frames must fail with the system's reason and the file's
# name, exit 1, and leave the files that were there as they were, with no
# temporary file behind.
# Exit 77 (skipped) only where no mount namespace can be had.
set -u
render=$(realpath "$1")

if [[ ${ROTATION_IN_NAMESPACE:-} != yes ]]; then
  # Root or not, a user namespace maps us to root inside it; plain root
  # needs none. Either is enough to mount a tmpfs there.
  for how in "--mount --map-root-user" "--mount"; do
    # shellcheck disable=SC2086 # $how holds separate options
    if why=$(unshare $how true 2>&1); then
      ROTATION_IN_NAMESPACE=yes exec unshare $how "$0" "$@"
    fi
  done
  echo "SKIP: cannot make a mount namespace to mount a small tmpfs here: $why"
  exit 77
fi

work=$(mktemp -d) || { echo "FAIL: mktemp -d could not make a scratch folder"; exit 1; }
trap 'umount "$work/disk" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir disk
if ! why=$(mount -t tmpfs -o size=256k tmpfs disk 2>&1); then
  echo "SKIP: cannot mount a tmpfs in the namespace: $why"
  exit 77
fi
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Fills the disk to the last byte.
fill() {
  dd if=/dev/zero of=disk/filler bs=4k 2>/dev/null
  dd if=/dev/zero of=disk/filler2 bs=1 2>/dev/null
}
unfill() { rm -f disk/filler disk/filler2; }
# Nothing of ours but what was there: no temporary file is left.
no_leftovers() { # name, expected listing
  local got
  got=$(ls -A disk | grep -v '^filler' | sort | tr '\n' ' ')
  [[ $got == "$1" ]] || fail "$2: files left: '$got', wanted '$1'"
}

# check NAME MESSAGE-FILE -- ARGS: exit 1 and the system's reason for the file.
check_full() {
  local name=$1 file=$2
  shift 3
  "$render" "$@" >out.txt 2>err.txt
  local status=$?
  [[ $status == 1 ]] || { fail "$name: exit $status, wanted 1"; cat err.txt; }
  # that line alone: no complaint of an encoder's besides it
  [[ $(cat err.txt) == "rotation-render: cannot write '$file': No space left on device" ]] ||
    { fail "$name: message"; cat err.txt; }
  [[ ! -s out.txt ]] || fail "$name: printed on standard output"
}

# The good files, written while there is room.
for ext in png bmp ppm gif; do
  "$render" --size 64 -o "disk/good.$ext" || fail "good.$ext not written"
  cp "disk/good.$ext" "keep.$ext"
done
"$render" --size 64 -a 30 -o disk/before.png || fail "before.png not written"
cp disk/before.png keep-before.png
listing="before.png good.bmp good.gif good.png good.ppm "

fill
for ext in png bmp ppm gif; do
  check_full "full disk .$ext" "disk/good.$ext" -- --size 64 -a 10 -o "disk/good.$ext"
  cmp -s "disk/good.$ext" "keep.$ext" || fail "full disk .$ext: the good file was changed"
done
# A picture larger than the write buffer fails while it is being encoded.
check_full "full disk, large .png" "disk/good.png" -- --size 1500 -o disk/good.png
cmp -s disk/good.png keep.png || fail "full disk, large .png: the good file was changed"
no_leftovers "$listing" "full disk, each format"

# --before on the full disk: neither file changes.
check_full "full disk --before" "disk/before.png" -- --size 64 -a 10 --before disk/before.png -o disk/good.png
cmp -s disk/before.png keep-before.png || fail "full disk --before: the before file was changed"
cmp -s disk/good.png keep.png || fail "full disk --before: -o was written after --before failed"
# -o fails after --before was ready: --before is not put in place either.
# Two pages free: room for the small PNG, not for the 12 kB BMP.
rm -f disk/filler2
truncate -s -8k disk/filler
"$render" --size 64 -a 10 --before disk/before.png -o disk/good.bmp >out.txt 2>err.txt
status=$?
[[ $status == 1 ]] || fail "second file full: exit $status, wanted 1"
grep -q "^rotation-render: cannot write 'disk/good.bmp': No space left on device$" err.txt ||
  { fail "second file full: message"; cat err.txt; }
cmp -s disk/before.png keep-before.png || fail "second file full: --before was put in place alone"
cmp -s disk/good.bmp keep.bmp || fail "second file full: -o was changed"
no_leftovers "$listing" "second file full"
unfill

# --frames: the disk fills after a few frames. Those stay, the message names
# the frame that failed and how many were written, -o is not written. The 4
# frames of an earlier run are replaced as the new ones come; none is removed
# before the new frames are complete.
mkdir disk/frames
"$render" --size 64 --frames disk/frames --every 16 -o disk/first.png || fail "first frames not written"
rm disk/first.png
fill
rm -f disk/filler2
truncate -s -20k disk/filler # room for a few frames of a few kB
"$render" --size 64 -a -10 --frames disk/frames --overwrite -o disk/good.png >out.txt 2>err.txt
status=$?
[[ $status == 1 ]] || fail "frames on a full disk: exit $status, wanted 1"
written=$(sed -En "s/^rotation-render: ([0-9]+) frames? w[ae][sr]e? written to 'disk\/frames' before the error.*/\1/p" err.txt)
[[ -n $written ]] || { fail "frames on a full disk: the count of frames written"; cat err.txt; written=0; }
grep -Eq "^rotation-render: cannot write 'disk/frames/frame-0*$((written + 1)).png': No space left on device$" err.txt ||
  { fail "frames on a full disk: message"; cat err.txt; }
((written > 0 && written < 64)) || fail "frames on a full disk: $written frames, wanted some but not all"
there=$(find disk/frames -name 'frame-*.png' | wc -l)
[[ $there == $((written > 4 ? written : 4)) ]] ||
  fail "frames on a full disk: $there frame files, wanted the $written new ones and the old ones past them"
cmp -s disk/good.png keep.png || fail "frames on a full disk: -o was written"
no_leftovers "before.png frames good.bmp good.gif good.png good.ppm " "frames on a full disk"
[[ -z $(ls -A disk/frames | grep -v '^frame-[0-9]*\.png$') ]] || fail "frames: a temporary file was left"

echo "full disk checks: $failures failed"
exit $((failures > 0))
