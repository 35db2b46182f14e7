#!/usr/bin/env bash
# rotation-render from the outside: exit codes, messages, files.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../output_to.sh"
render=$(realpath "$1")
work=$(mktemp -d) || { echo "FAIL: mktemp -d could not make a scratch folder"; exit 1; }
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
skipped=0

# A part that cannot run here (no root, no script(1)): said, and the whole
# test reported as skipped (77) at the end, so that scripts/test, which must
# run everything, fails on it.
skip() { echo "SKIP $*"; skipped=$((skipped + 1)); }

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
expect "help names --overwrite" grep -q -- "--overwrite" out.txt
check version 0 "$render" --version
expect "version names the arithmetic ${ROTATION_ARITHMETIC_EXPECTED:?}" grep -qx "rotation-render [0-9][0-9.]* (arithmetic: $ROTATION_ARITHMETIC_EXPECTED)" out.txt

check "unknown option" 2 "$render" --bogus -o a.png
expect "usage line" grep -q "^usage: rotation-render" err.txt
check "missing output" 2 "$render" -a 60
check "bad size" 2 "$render" --size 0 -o a.png
check "bad colour" 2 "$render" --color red -o a.png
check "unknown format" 2 "$render" -o a.tif
check "duration without a gif" 2 "$render" --duration 3 -o a.png
check "duration too short for the frames" 2 "$render" --duration 5 --every 1 -o a.gif
check "bad method" 2 "$render" --method backward -o a.png
check "before as a gif" 2 "$render" --before b.gif -o a.gif
check "missing value" 2 "$render" -o
check "stray argument" 2 "$render" -o a.png b.png
expect "stray argument named" grep -qx "rotation-render: unexpected argument 'b.png'" err.txt
check "blank in a number" 2 "$render" --size "64 " -o a.png
check "every without frames" 2 "$render" --every 5 -o a.png
expect "no file from a usage error" test ! -e a.png -a ! -e a.gif

check "plain run" 0 "$render" -o plain.png
expect "png written" test -s plain.png
# No display, whatever the environment asks for.
check "no display, xcb asked for" 0 env -u DISPLAY QT_QPA_PLATFORM=xcb "$render" -o xcb.png
expect "same picture without a display" cmp -s plain.png xcb.png
check "no display, wayland asked for" 0 env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland "$render" -o wl.png
expect "quiet without a display" test ! -s err.txt
check "negative angle as a value" 0 "$render" -a -60 -o minus.png --before minus-before.png
expect "before written" test -s minus-before.png
check "inline value" 0 "$render" --angle=-60 -o minus2.png
expect "same picture either way" cmp -s minus.png minus2.png
check "attached short value" 0 "$render" -a-60 -ominus3.png --
expect "same picture attached" cmp -s minus.png minus3.png
check "bmp and ppm" 0 "$render" -o p.bmp --before p.ppm
expect "ppm header" grep -q "^P6" p.ppm

# A failed command writes nothing: the files there stay as they were.
cp plain.png keep.png && cp minus-before.png keep-before.png
check "overflow" 1 "$render" -a 1e400 -o plain.png --before minus-before.png --frames new-frames
expect "overflow message" grep -qx "rotation-render: angle '1e400': Floating point overflow" err.txt
expect "output kept at the error" cmp -s plain.png keep.png
expect "before kept at the error" cmp -s minus-before.png keep-before.png
expect "no frames folder made at the error" test ! -e new-frames
check "infinite angle" 1 "$render" -a 1e6000 -o inf.png
expect "invalid message" grep -qx "rotation-render: angle '1e6000': Invalid floating point operation" err.txt
expect "no file at the error" test ! -e inf.png

# --explain: why a pixel is what it is, from the scan's own history.
# (150, 11) at 60 is a hole: white, though the pixel it comes from under the
# exact rotation, (419, 304), holds the text; (196, 382) at -10 is a copy of
# a copy of a copy of the text.
json_field() { # file, python expression over the object j
  python3 -c 'import json, sys; j = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$@"
}
mkdir alone
check "explain a hole" 0 bash -c 'cd alone && exec "$0" --explain 150,11' "$render"
expect "explain alone writes no file" test -z "$(ls -A alone)"
expect "the hole said" grep -q "^It is a hole in the rotated copy. Turned back by 60°, its point comes from pixel (419, 304)" out.txt
expect "nothing landed there" grep -q "^None of them rounds to (150, 11)" out.txt
check "explain a hole, json" 0 "$render" --explain 150,11 --json
cp out.txt hole-json.txt
expect "json: the pixel" test "$(json_field hole-json.txt 'j["pixel"]')" = "[150, 11]"
expect "json: white" test "$(json_field hole-json.txt 'j["color"]')" = "[255, 255, 255]"
expect "json: a hole, never written" test "$(json_field hole-json.txt '(j["hole"], j["writes"], j["generation"], j["chain"], j["origin"])')" = "(True, 0, 0, [], 'clearing')"
expect "json: the source and where it lands" test "$(json_field hole-json.txt '(j["turned_back"]["pixel"], j["turned_back"]["lands"])')" = "([419, 304], [150, 12])"
expect "json: no source around it lands on the hole" test "$(json_field hole-json.txt 'all(a["lands"] != [150, 11] for a in j["turned_back"]["around"])')" = True
# With --stats the counts are in the object: the output is one JSON object.
check "explain with the counts, json" 0 "$render" --explain 150,11 --json --stats
cp out.txt stats-json.txt
check "the counts alone" 0 "$render" --stats -o counts.png
expect "json with --stats: one object, the counts of --stats in it" python3 - stats-json.txt out.txt <<'PY'
import json, sys
j = json.load(open(sys.argv[1]))
lines = dict(line.split(': ') for line in open(sys.argv[2]).read().splitlines())
assert j["stats"] == {name: int(value) for name, value in lines.items()}, (j["stats"], lines)
assert j["pixel"] == [150, 11] and j["hole"], j
PY
check "explain twice" 2 "$render" --explain 1,1 --explain 150,11
expect "explain twice: both named" grep -qx "rotation-render: --explain is given more than once: '1,1' and '150,11'" err.txt
expect "explain twice: nothing explained" test ! -s out.txt
# The angle keeps its sign in the JSON as in the words: -0 read as -0.
for angle in -0 0 -10; do
  check "explain at $angle, json" 0 "$render" -a "$angle" --explain 150,11 --json
  expect "json: the angle $angle as given" python3 -c 'import json, math, sys
j = json.load(open(sys.argv[1]), parse_int=float)
sys.exit(not (j["angle"] == float(sys.argv[2]) and math.copysign(1, j["angle"]) == math.copysign(1, float(sys.argv[2]))))' out.txt "$angle"
done
check "explain a copy of a copy, json" 0 "$render" -a -10 --explain 196,382 --json -o fan.png
cp out.txt copy-json.txt
expect "json: generation 3, the chain last write first" test "$(json_field copy-json.txt '(j["generation"], [c["pixel"] for c in j["chain"]], j["chain"][0]["lands"])')" = "(3, [[192, 354], [183, 327], [170, 302]], [196, 382])"
expect "json: the unrounded values, 21 digits and 80 bits" test "$(json_field copy-json.txt '(j["chain"][0]["unrounded"][0], j["chain"][0]["unrounded_hex"][0])')" = "('195.917710803763737981', '0x4006C3EAEF186159E38C')"
check "fan without explaining" 0 "$render" -a -10 -o fan-plain.png
expect "explaining leaves the picture as it is" cmp -s fan.png fan-plain.png
check "explain picture" 0 "$render" --explain 150,11 --explain-picture hole.png
expect "explain picture is a png" test "$(head -c 8 hole.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
# The figure as SVG: read by a real SVG renderer (librsvg), its cells and
# dots where the PNG has them, for a hole and a pixel written twice.
mkdir figures
for case in "hole 60 150,11" "twice 60 177,18" "copy -10 196,382"; do
  read -r what angle pixel <<<"$case"
  what=figures/$what
  check "explain figure, $what, svg" 0 "$render" -a "$angle" --explain "$pixel" --explain-picture "$what.svg"
  check "explain figure, $what, png" 0 "$render" -a "$angle" --explain "$pixel" --explain-picture "$what-fig.png"
  expect "explain figure, $what: librsvg renders the svg" rsvg-convert "$what.svg" -o "$what-svg.png"
  expect "explain figure, $what: the svg's cells and dots are the png's" bash -c '
    convert "$1" -depth 8 "$1.ppm" && convert "$2" -alpha off -depth 8 "$2.ppm" &&
    python3 - "$3" "$1.ppm" "$2.ppm"' _ "$what-fig.png" "$what-svg.png" "$what.svg" <<'PY'
import re, sys, xml.etree.ElementTree as ET
def ppm(name):
    data = open(name, "rb").read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, data[m.end():]
def at(img, x, y):
    w, h, px = img
    i = 3 * (int(y) * w + int(x))
    return tuple(px[i:i + 3])
png, svg = ppm(sys.argv[2]), ppm(sys.argv[3])
assert png[:2] == svg[:2], (png[:2], svg[:2])
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(sys.argv[1]).getroot()
views = [g for g in root.iter("{http://www.w3.org/2000/svg}g") if g.get("class") == "view"]
assert views, "no view in the svg"
bad = []
for g in views:
    dx, dy = map(float, re.match(r"translate\(([^,]+),([^)]+)\)", g.get("transform")).groups())
    cells = [r for r in g.iter("{http://www.w3.org/2000/svg}rect") if r.get("class") is None and r.get("width") == "20"]
    assert len(cells) == 17 * 17, len(cells)
    # The dots within the view (those beyond its edge are cut off).
    dots = [c for c in g.iter("{http://www.w3.org/2000/svg}circle")
            if 4 < float(c.get("cx")) < 337 and 4 < float(c.get("cy")) < 337]
    marks = [(float(c.get("cx")), float(c.get("cy"))) for c in dots]
    marks += [(float(l.get("x1")), float(l.get("y1"))) for l in g.iter("{http://www.w3.org/2000/svg}line")]
    marks += [(float(l.get("x2")), float(l.get("y2"))) for l in g.iter("{http://www.w3.org/2000/svg}line")]
    hatched = {(r.get("x"), r.get("y")) for r in g.iter("{http://www.w3.org/2000/svg}rect")
               if r.get("class") == "nearly-white"}
    for r in cells:
        x, y = dx + float(r.get("x")) + 10, dy + float(r.get("y")) + 10
        # The cell's colour where no mark lies near its centre and no hatch
        # (whose lines fall where each renderer puts its pattern) over it.
        if (r.get("x"), r.get("y")) in hatched:
            continue
        if any(abs(mx + dx - x) < 8 and abs(my + dy - y) < 8 for mx, my in marks):
            continue
        want = tuple(int(v) for v in re.match(r"rgb\((\d+),(\d+),(\d+)\)", r.get("fill")).groups())
        if at(png, x, y) != want or at(svg, x, y) != want:
            bad.append(("cell", x, y, want, at(png, x, y), at(svg, x, y)))
    for c in dots:
        x, y = dx + float(c.get("cx")), dy + float(c.get("cy"))
        a, b = at(png, x, y), at(svg, x, y)
        if max(abs(p - q) for p, q in zip(a, b)) > 24:
            bad.append(("dot", x, y, a, b))
if bad:
    print(bad[:5])
    sys.exit(1)
PY
done
check "explain figure svg at -0" 0 "$render" -a -0 --explain 1,1 --explain-picture figures/minus.svg
expect "explain figure svg at -0 is well-formed" python3 -c 'import sys, xml.etree.ElementTree as ET; ET.parse(sys.argv[1])' figures/minus.svg
# --scale K: the pictures K times as large, every pixel a K x K block of
# its colour; the figure K times as large; refused where it cannot be.
check "scaled, 1x" 0 "$render" -a -10 -o scale1.ppm --before scale1-before.ppm
check "scaled, 3x" 0 "$render" -a -10 -o scale3.ppm --before scale3-before.ppm --scale 3
for pair in "scale1.ppm scale3.ppm" "scale1-before.ppm scale3-before.ppm"; do
  read -r one three <<<"$pair"
  expect "$three: every pixel of $one a 3 x 3 block" python3 - "$one" "$three" <<'PY'
import re, sys
def ppm(name):
    data = open(name, "rb").read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    return int(m.group(1)), int(m.group(2)), data[m.end():]
w, h, small = ppm(sys.argv[1])
W, H, big = ppm(sys.argv[2])
assert (W, H) == (3 * w, 3 * h), (W, H)
for y in range(H):
    row = big[3 * W * y:3 * W * (y + 1)]
    want = bytes(b for x in range(w) for b in small[3 * (w * (y // 3) + x):3 * (w * (y // 3) + x) + 3] * 3)
    assert row == want, y
PY
done
check "scaled figure" 0 "$render" --explain 150,11 --explain-picture scale2-fig.png --scale 2
expect "the figure twice as large" test "$(identify -format %wx%h scale2-fig.png)" = "1480x920"
check "scaled figure, svg" 0 "$render" --explain 150,11 --explain-picture figures/scale2.svg --scale 2
expect "the svg shown twice as large" grep -q '<svg [^>]*width="1480" height="920" viewBox="0 0 740 460"' figures/scale2.svg
check "scale too large" 2 "$render" --scale 17 -o a.png
expect "scale: its range" grep -qx "rotation-render: --scale wants a whole number from 1 to 16, not '17'" err.txt
check "scale beyond the largest picture" 2 "$render" --scale 2 --size 15000 -o a.png
expect "scale: the side it would make" grep -qx "rotation-render: --scale 2 at --size 15000 makes pictures of 30000 pixels a side, more than 20000" err.txt
check "scale of an animation" 2 "$render" --scale 2 -o a.gif
check "scale with nothing to write" 2 "$render" --scale 2 --explain 1,1
expect "scale needs a picture" grep -qx "rotation-render: --scale needs a picture to write: -o, --before or --explain-picture" err.txt
check "generations" 0 "$render" -a -10 --generations -o gen.ppm
check "fan as ppm" 0 "$render" -a -10 -o fan.ppm
expect "generations: the same pixels non-white, several colours" python3 - gen.ppm fan.ppm <<'PY'
import sys
def pixels(name):
    data = open(name, 'rb').read().split(b'\n', 3)[3]
    return [data[i:i + 3] for i in range(0, len(data), 3)]
gen, plain = pixels(sys.argv[1]), pixels(sys.argv[2])
white = b'\xff\xff\xff'
assert [p == white for p in gen] == [p == white for p in plain]
assert len(set(gen) - set(plain)) >= 4, set(gen) - set(plain)
PY
check "explain outside the picture" 2 "$render" --explain 500,3
expect "the picture's size named" grep -qx "rotation-render: --explain wants X,Y, a pixel of the 500 x 500 picture (each from 0 to 499), not '500,3'" err.txt
check "explain at another size" 0 "$render" --size 64 --explain 63,63
check "explain outside another size" 2 "$render" --size 64 --explain 64,0
expect "that size named" grep -q "a pixel of the 64 x 64 picture" err.txt
for bad in 3 abc 1,2,3 -1,5 ,5 " 5,5"; do
  check "explain '$bad'" 2 "$render" --explain "$bad"
done
check "json without explain" 2 "$render" --json -o a.png
expect "json needs explain" grep -qx "rotation-render: --json needs --explain X,Y" err.txt
check "explain picture without explain" 2 "$render" --explain-picture v.png -o a.png
check "explain picture not a png" 2 "$render" --explain 1,1 --explain-picture v.bmp
expect "a png or an svg" grep -qx "rotation-render: --explain-picture writes a .png or an .svg, not 'v.bmp'" err.txt
check "explain picture of the inverse scan" 2 "$render" --method inverse --explain 1,1 --explain-picture v.png
expect "the inverse scan has no history" grep -q "the inverse scan has no history of copies" err.txt
check "generations of the inverse scan" 2 "$render" --method inverse --generations -o a.png
check "generations of the shears" 2 "$render" --method shear --generations -o a.png
expect "the shears have no history" grep -q "the shear scan has no history of copies" err.txt
# Every method of the table explains a pixel, in words and as JSON.
for method in inverse shear bilinear exact; do
  check "explain under $method" 0 "$render" --method $method --explain 150,11
  expect "$method: its words name the method" grep -q "after --method $method by 60°" out.txt
  check "explain under $method, json" 0 "$render" --method $method --explain 150,11 --json
  expect "$method: json names the method and the pixel" test "$(json_field out.txt '(j["method"], j["pixel"])')" = "('$method', [150, 11])"
done
check "explain under shear, json" 0 "$render" --method shear --explain 150,11 --json
expect "shear: one source, three passes, the last on the pixel" test "$(json_field out.txt '(len(j["passes"]), j["passes"][2]["to"])')" = "(3, [150, 11])"
check "explain under inverse, json" 0 "$render" --method inverse --explain 150,11 --json
expect "inverse: the source it reads" test "$(json_field out.txt 'j["source"]')" = "[419, 304]"
check "bad method" 2 "$render" --method Shear -o a.png
expect "the methods listed" grep -qx "rotation-render: --method wants forward, inverse, shear, bilinear or exact, not 'Shear'" err.txt
# The manual page lists the methods the program names, in its order.
manual="$(dirname "${BASH_SOURCE[0]}")/../../data/rotation-render.1"
expect "the manual lists every method" python3 - err.txt "$manual" <<'PY'
import re, sys
names = re.search(r"--method wants (.*), not 'Shear'", open(sys.argv[1]).read()).group(1)
names = re.split(r", | or ", names)
line = next(l for l in open(sys.argv[2]) if l.startswith(r"\fB\-\-method\fR "))
assert re.findall(r"\\fB(\w+)\\fR", line) == names, (line, names)
PY
# The faults, the same lines for every method; --stats alone keeps its lines.
check "stats alone" 0 "$render" --stats -o m.png
expect "stats alone: six lines" test "$(wc -l < out.txt)" = 6
for method in forward inverse shear bilinear exact; do
  check "faults under $method" 0 "$render" --method $method --faults -o m.png
  for name in missed extra written-more-than-once lost-sources round-trip-restored round-trip-lost round-trip-added; do
    expect "$method: $name printed" grep -Eq "^$name: [0-9]+$" out.txt
  done
done
check "faults under shear" 0 "$render" --method shear --faults -o m.png
expect "shear writes no pixel twice" grep -qx "written-more-than-once: 0" out.txt
expect "shear's round trip adds nothing" grep -qx "round-trip-added: 0" out.txt
check "faults under exact" 0 "$render" --method exact --faults -o m.png
expect "exact misses nothing of itself" grep -qx "missed: 0" out.txt
expect "exact adds nothing to itself" grep -qx "extra: 0" out.txt
check "round trip" 0 "$render" --method shear -a 30 --round-trip rt.png -o m.png
expect "round trip is a png" test "$(head -c 8 rt.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
check "round trip not a png" 2 "$render" --round-trip rt.bmp -o m.png
check "round trip over -o" 2 "$render" --round-trip same.png -o same.png
# --rows: the picture as it stood after a row, the one --frames writes after
# that row, under every method; 0 is the picture before the scan, the height
# the whole scan.
for method in forward inverse shear bilinear exact; do
  check "frames under $method" 0 "$render" --method $method -a -10 --size 64 --frames rows-frames -o rows-whole.png
  for n in 1 30 64; do
    check "rows $n under $method" 0 "$render" --method $method -a -10 --size 64 --rows $n -o rows.png
    expect "rows $n under $method is its frame" cmp -s rows.png "$(printf "rows-frames/frame-%04d.png" "$n")"
  done
  rm -rf rows-frames
done
check "rows 0" 0 "$render" -a -10 --rows 0 -o rows0.png --before before0.png
expect "rows 0 is the picture before the scan" cmp -s rows0.png before0.png
check "rows of the whole scan" 0 "$render" -a -10 --rows 500 -o rows500.png
check "the whole scan" 0 "$render" -a -10 -o whole.png
expect "rows 500 is the whole scan" cmp -s rows500.png whole.png
check "rows with stats" 0 "$render" -a -10 --rows 303 --stats -o rows.png
expect "rows: six counts" test "$(wc -l < out.txt)" = 6
expect "rows: fewer plotted than the whole scan" python3 - out.txt <<'PY'
import sys
counts = dict(l.strip().split(": ") for l in open(sys.argv[1]))
sys.exit(not 0 < int(counts["plotted"]) < 3000)
PY
check "rows with explain" 0 "$render" -a -10 --rows 303 --explain 200,333 --json
expect "rows: the writers so far are of rows before" python3 - out.txt <<'PY'
import json, sys
j = json.load(open(sys.argv[1]))
sys.exit(not all(w[1] < 303 for w in j.get("writers", [])))
PY
# The words end their last line, a pixel the scan has yet to reach too.
for method in forward inverse shear bilinear exact; do
  for n in 300 500; do
    check "rows $n explained under $method" 0 "$render" --method $method -a -10 --rows $n --explain 204,354
    expect "rows $n under $method: the words end with a new line" test "$(tail -c 1 out.txt | od -An -tx1)" = " 0a"
  done
done
check "rows past the height" 2 "$render" --rows 501 -o rows.png
expect "rows: the range said" grep -qx "rotation-render: --rows wants a whole number from 0 to 500, not '501'" err.txt
check "rows with a gif" 2 "$render" --rows 5 -o rows.gif
check "compare" 0 "$render" -a -10 --compare cmp.png --stats
expect "compare: a row for every method" test "$(grep -Ec '^(forward|inverse|shear|bilinear|exact) ' out.txt)" = 5
expect "compare is a png, five pictures wide" python3 -c '
import struct, sys
d = open("cmp.png", "rb").read(24)
w, h = struct.unpack(">II", d[16:24])
assert d[:8] == b"\x89PNG\r\n\x1a\n" and w > 5 * 500 and 500 < h < 700, (w, h)'
check "compare a failing angle" 1 "$render" -a 1e400 --compare cmp2.png
expect "no picture for a failed command" test ! -e cmp2.png
# The sweep: every method's faults a line an angle, as --faults counts them.
check "sweep" 0 "$render" --sweep -60:60:30 --plot sweep.svg
expect "sweep: a header and a line an angle" test "$(wc -l < out.txt)" = 6
expect "sweep: the angles as typed" test "$(cut -d, -f1 out.txt | tr '\n' ' ')" = "angle -60 -30 0 30 60 "
cp out.txt sweep.csv
for angle in -30 60; do
  for method in forward shear bilinear; do
    check "faults at $angle under $method" 0 "$render" -a $angle --method $method --faults -o m.png
    expect "sweep at $angle: $method as --faults" python3 - sweep.csv out.txt "$angle" "$method" <<'PY'
import csv, sys
rows = {r["angle"]: r for r in csv.DictReader(open(sys.argv[1]))}
faults = dict(l.strip().split(": ") for l in open(sys.argv[2]))
row, m = rows[sys.argv[3]], sys.argv[4]
for kind in ("missed", "extra", "written-more-than-once"):
    assert row[m + "-" + kind] == faults[kind], (kind, row[m + "-" + kind], faults[kind])
PY
  done
done
expect "sweep: the plot is an svg" python3 -c '
import sys, xml.etree.ElementTree as E
r = E.parse("sweep.svg").getroot()
assert r.tag == "{http://www.w3.org/2000/svg}svg" and r.get("data-from") == "-60" and r.get("data-to") == "60"
assert len(r.findall(".//{http://www.w3.org/2000/svg}polyline")) == 15'
expect "sweep: the plot as rsvg draws it" rsvg-convert -o sweep.png sweep.svg
check "sweep of another picture" 0 "$render" --from plain.png --sweep 0:0:1
expect "sweep of another picture: one angle" test "$(wc -l < out.txt)" = 2
check "sweep backwards" 2 "$render" --sweep 10:0:1 --plot back.svg
expect "sweep backwards: said" grep -qx "rotation-render: --sweep wants FROM:TO:STEP: TO '0' is below FROM '10'" err.txt
expect "sweep backwards: no plot" test ! -e back.svg
check "sweep of a failing angle" 1 "$render" -a 1e400 --sweep 0:1:1 --plot fail.svg
expect "sweep of a failing angle: no plot" test ! -e fail.svg
check "plot over the explain picture" 2 "$render" --sweep 0:1:1 --plot same.svg --explain 1,1 --explain-picture same.svg
expect "plot over the explain picture: said" grep -q "name the same file" err.txt
rm -f sweep.svg sweep.csv
check "generations of an animation" 2 "$render" --generations -o a.gif
check "generations without a picture" 2 "$render" --generations --explain 1,1
check "explain picture over -o" 2 "$render" --explain 1,1 --explain-picture same.png -o same.png
expect "one file named twice" grep -q "^rotation-render: -o and --explain-picture name the same file" err.txt
check "explain a failing angle" 1 "$render" -a 1e400 --explain 1,1
expect "the command's message" grep -qx "rotation-render: angle '1e400': Floating point overflow" err.txt
expect "nothing explained" test ! -s out.txt

# Outputs that name one file: a usage error, whatever the spelling.
ln -s plain.png link.png
for pair in "plain.png plain.png" "./plain.png plain.png" "link.png plain.png" "$PWD/plain.png plain.png"; do
  read -r first second <<<"$pair"
  check "one file as $first and $second" 2 "$render" --before "$first" -o "$second"
done
expect "same file named" grep -q "^rotation-render: -o and --before name the same file" err.txt
expect "same file: kept" cmp -s plain.png keep.png
check "-o a frame of --frames" 2 "$render" --frames fr -o fr/frame-0002.png
expect "frame clash named" grep -q "^rotation-render: -o 'fr/frame-0002.png' would be a frame" err.txt
expect "frame clash: no folder" test ! -e fr
check "-o beside the frames" 0 "$render" --frames fr --every 250 -o fr/last.png
expect "-o beside the frames written" cmp -s fr/frame-0002.png fr/last.png

# Names as bytes, and what is not a regular file.
check "name that is not UTF-8" 0 "$render" -o $'bad\xff.png'
expect "written under its own bytes" test -s $'bad\xff.png'
mkfifo fifo.png
check "FIFO at -o" 1 "$render" -o fifo.png
expect "FIFO refused" grep -q "^rotation-render: cannot write 'fifo.png': not a regular file" err.txt
expect "FIFO kept" test -p fifo.png
# A device that fails every write cannot be a target at all: refused before
# any work, and the other outputs stay as they were.
# As root, a device node of our own: should the program ever follow the link
# and rename a file over its target again, it replaces that node, not the
# system's /dev/full. Others cannot replace anything in /dev.
device=
if [[ $(id -u) != 0 ]]; then
  device=/dev/full
elif mknod full-device c 1 7 2>/dev/null; then
  device=$PWD/full-device
fi
if [[ -n $device ]]; then
  ln -s "$device" full.png
  check "failing device at -o" 1 "$render" -o full.png
  expect "failing device refused" grep -q "^rotation-render: cannot write 'full.png': not a regular file" err.txt
  check "failing device at --before" 1 "$render" -a 10 --before full.png -o plain.png
  expect "failing device: -o kept" cmp -s plain.png keep.png
  expect "failing device kept" test -c "$device"
else
  skip "failing device as a file: root here cannot make a device node of its own, and /dev/full is not put at risk"
fi
check "failing device at --frames" 1 "$render" -a 10 --frames /dev/full -o plain.png
expect "frames folder reason" grep -qx "rotation-render: cannot use the folder '/dev/full' for the frames: Not a directory" err.txt
expect "failing device: -o kept" cmp -s plain.png keep.png

# A symbolic link that another user planted in a world-writable sticky folder
# is not followed (the kernel's rule for open()); our own is.
if [[ $(id -u) == 0 ]] && id nobody >/dev/null 2>&1; then
  mkdir sticky && chmod 1777 sticky
  cp keep.png victim.png
  ln -s "$PWD/victim.png" sticky/planted.png && chown -h nobody sticky/planted.png
  check "link of another user in a sticky folder" 1 "$render" -a 10 -o sticky/planted.png
  expect "planted link refused" grep -q "^rotation-render: cannot write 'sticky/planted.png': a symbolic link of another user" err.txt
  expect "link's target kept" cmp -s victim.png keep.png
  ln -s "$PWD/victim.png" sticky/mine.png
  check "own link in a sticky folder" 0 "$render" -a 10 -o sticky/mine.png
  expect "own link followed" test -L sticky/mine.png -a ! -s err.txt
  expect "own link's target written" test "$(cmp -s victim.png keep.png; echo $?)" = 1
else
  skip "planted link: making a link of another user needs root and the user 'nobody'"
fi

check "missing folder" 1 "$render" -o no/such/dir/a.png
expect "message names the file" grep -q "cannot write 'no/such/dir/a.png'" err.txt
expect "nothing left behind" test ! -e no
mkdir taken.png && echo keep > taken.png/inside
check "output is a folder" 1 "$render" -o taken.png
expect "folder named" grep -qx "rotation-render: cannot write 'taken.png': it is a folder" err.txt
echo plain > afile
check "frames in a file" 1 "$render" --frames afile -o a.png
expect "frames reason" grep -qx "rotation-render: cannot use the folder 'afile' for the frames: Not a directory" err.txt
expect "folder untouched" grep -qx keep taken.png/inside
ls -A . | LC_ALL=C grep -a -v -E "^(afile|alone|figures|full-device|interrupted|taken.png|fr|sticky|frames|.*\.(png|bmp|ppm|gif|txt))$" >left.txt
expect "no temporary file left" test ! -s left.txt

# A folder that holds frames already (ours of an earlier run, or another
# tool's of the same names) is refused unless --overwrite says to replace
# them, and even then nothing is removed before the new frames are complete.
mkdir frames && echo mine > frames/notes.txt
for n in 0001 0002 9999; do echo old > frames/frame-$n.png; done
check "frames there already" 2 "$render" --frames frames --every 100 -o f.png
expect "frames there already: the folder and the count" \
  grep -qx "rotation-render: the folder 'frames' holds 3 frame files already; --overwrite replaces them" err.txt
expect "frames there already: none touched" test "$(cat frames/frame-*.png | grep -cx old)" = 3
expect "frames there already: no -o" test ! -e f.png
check "frames" 0 "$render" --frames frames --every 100 --overwrite -o f.png
expect "five frames" test "$(ls frames/frame-*.png | wc -l)" = 5
expect "last frame is the picture" cmp -s frames/frame-0005.png f.png
expect "the old frame past the new ones removed" test ! -e frames/frame-9999.png
expect "other files kept" grep -qx mine frames/notes.txt
expect "quiet when not a terminal" test ! -s err.txt
# A run that fails halfway: the frames it wrote replace the old ones of their
# names; every other old frame stays.
mkdir halfway halfway/frame-0003.png
for n in 0001 0002 0009; do echo old > halfway/frame-$n.png; done
check "frames that fail halfway" 1 "$render" --frames halfway --every 100 --overwrite -o h.png
expect "halfway: the frame named" grep -qx "rotation-render: cannot write 'halfway/frame-0003.png': it is a folder" err.txt
for n in 1 2; do
  expect "halfway: frame $n replaced" test "$(head -c 4 halfway/frame-000$n.png | tail -c 3)" = PNG
done
expect "halfway: the old frame kept" grep -qx old halfway/frame-0009.png

check "stats" 0 "$render" --stats -o s.png
for name in nonwhite plotted dropped onto-nonwhite rotated-again holes; do
  expect "stats line $name" grep -Eq "^$name: [0-9]+$" out.txt
done
expect "sixty rotates nothing twice" grep -qx "rotated-again: 0" out.txt
check "stats minus ten" 0 "$render" --stats -a -10 -o s.png
expect "minus ten rescans copies" grep -Eq "^rotated-again: [1-9]" out.txt
# Standard output is checked at the end, as the GNU tools do: a write that
# failed is an error, and the pictures are written all the same. A pipe
# whose reader has gone fails the write too, rather than ending the process
# by SIGPIPE.
while read -r name target reason; do
  for args in "--help" "--version" "--stats -a -10 -o s-$name.png"; do
    # shellcheck disable=SC2086 # $args holds separate arguments
    output_to "$target" "$render" $args 2>err.txt
    status=$?
    expect "$args to $name: exit 1 (got $status)" test "$status" = 1
    expect "$args to $name: said" grep -qx "rotation-render: write error: $reason" err.txt
  done
  expect "stats to $name: the picture written" cmp -s "s-$name.png" s.png
done <<'EOF'
full /dev/full No space left on device
pipe gone Broken pipe
EOF

# Standard output closed at the start (>&-) is said as such when there was
# something to write, and nothing goes into a descriptor opened since in its
# place; never written, it is no error. Closed standard error or input
# change nothing else.
for args in "--version" "--explain 150,11 --json" "--stats -a -10 -o s-closed.png"; do
  # shellcheck disable=SC2086 # $args holds separate arguments
  "$render" $args >&- 2>err.txt
  status=$?
  expect "$args, output closed: exit 1 (got $status)" test "$status" = 1
  expect "$args, output closed: said" test "$(cat err.txt)" = "rotation-render: standard output is closed"
done
expect "stats, output closed: the picture written" cmp -s s-closed.png s.png
"$render" -o closed.png >&- 2>err.txt
status=$?
expect "nothing to write, output closed: exit 0, quietly (got $status)" test "$status" = 0 -a ! -s err.txt -a -s closed.png
"$render" --font NoSuchFont --explain 150,11 --json >nosuch-json.txt 2>/dev/null
"$render" --font NoSuchFont --explain 150,11 --json 2>&- <&- >closed-err.txt
status=$?
expect "error and input closed: exit 0 (got $status)" test "$status" = 0
expect "error and input closed: the explanation alone" cmp -s closed-err.txt nosuch-json.txt

check "size" 0 "$render" --size 64 -o small.png
expect "size written" test -s small.png

# The scan as an animation; its frames are checked in animation_tests.
check "gif" 0 "$render" -o scan.gif
expect "a GIF89a file" test "$(head -c 6 scan.gif)" = GIF89a
expect "gif under a megabyte" test "$(stat -c %s scan.gif)" -lt 1000000
expect "gif quietly" test ! -s err.txt
check "gif of the inverse scan" 0 "$render" --method inverse --every 50 --duration 2 -o inverse.gif --stats
expect "inverse leaves no holes" grep -qx "holes: 0" out.txt
expect "inverse rotates nothing twice" grep -qx "rotated-again: 0" out.txt
check "gif of a failed command" 1 "$render" -a 1e6000 -o failed.gif
expect "no gif from a failed command" test ! -e failed.gif

# A file size limit (ulimit -f, here 8 kB) fails the write with the
# system's reason; the signal that the limit sends by default (SIGXFSZ)
# would end the process at once and leave its temporary file behind.
mkdir limited
while read -r name args; do
  # shellcheck disable=SC2086 # $args holds separate arguments
  check "file size limit, $name" 1 bash -c 'ulimit -f 8 && exec "$@"' - "$render" -a 30 $args
  expect "file size limit, $name: the reason" \
    grep -Eqx "rotation-render: cannot write 'limited/[a-z/0-9-]+\.[a-z]+': File too large" err.txt
done <<'EOF'
png -o limited/a.png
gif -o limited/a.gif
frames --frames limited/frames -o limited/b.png
EOF
expect "file size limit: no temporary file" test -z "$(find limited -name '.rotation-render-*')"
expect "file size limit: no picture" test ! -e limited/a.png -a ! -e limited/a.gif -a ! -e limited/b.png

# -o and --before are put in place together: a TERM sent the moment the
# first of them is replaced is handled only once the second is in place too.
# A tight loop of shell builtins watches for the new file, so the signal
# comes within microseconds; without the signals held it lands between the
# two renames (in the folder's sync after the first) in a third to two thirds
# of the tries (busy machine, idle one), so ten tries all miss that fault
# once in 70 runs at worst.
mkdir together && (
  cd together || exit 1
  "$render" --size 64 --before b.png -o o.png || exit 1
  for try in $(seq 10); do
    ln -f b.png b-old.png && ln -f o.png o-old.png
    "$render" --size 64 -a "$try" --before b.png -o o.png 2>/dev/null &
    pid=$!
    while [[ b.png -ef b-old.png ]] && kill -0 "$pid" 2>/dev/null; do :; done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [[ $status == 143 || $status == 0 ]] || { echo "try $try: exit $status"; exit 1; }
    if [[ b.png -ef b-old.png ]] || [[ o.png -ef o-old.png ]]; then
      echo "try $try: one file replaced without the other"
      exit 1
    fi
  done
  rm b-old.png o-old.png
)
expect "together: a signal between the renames waits for both" test $? = 0
expect "together: nothing left" test "$(ls -A together | tr '\n' ' ')" = "b.png o.png "

# Interrupted while the file is being written: the temporary file goes too.
mkdir interrupted && (
  cd interrupted || exit 1
  "$render" --size 6000 -o big.png 2>/dev/null &
  pid=$!
  for _ in $(seq 600); do
    [[ -n $(ls -A) ]] && break
    sleep 0.05
  done
  kill -TERM "$pid"
  wait "$pid"
)
expect "interrupted: exit 143" test $? = 143
expect "interrupted: nothing left" test -z "$(ls -A interrupted)"

# Fonts: a face that is not installed is named with the one drawn instead;
# a metric-compatible stand-in (Times New Roman's, by default) is no news.
check "missing font" 0 "$render" --font NoSuchFont --size 64 -o font.png
expect "missing font named" grep -q "^rotation-render: warning: the font face 'NoSuchFont' is not installed; the text is drawn in '[^']" err.txt
check "default font" 0 "$render" --size 64 -o font.png
expect "default font: no warning" test ! -s err.txt
# No font at all (fontconfig finds none): the text cannot be drawn, said in
# one line; a picture of one's own needs none.
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >nofonts.conf
check "no fonts" 1 env FONTCONFIG_FILE="$PWD/nofonts.conf" "$render" --size 64 -o nofont.png
expect "no fonts: one line" test "$(cat err.txt)" = "rotation-render: no font is installed (fontconfig finds none): the text cannot be drawn"
expect "no fonts: no file" test ! -e nofont.png

# --from: the scan starts from a picture of one's own, with the world window
# of "Draw". Fed the picture that "Draw" leaves before its scan, it finishes as
# "Draw" does.
check "from: the picture before the scan" 0 "$render" -a -10 --before text-before.png -o text.png
check "from: scan it again" 0 "$render" --from text-before.png -a -10 -o from-text.png
expect "from: the same picture as the text's run" cmp -s text.png from-text.png
# One black pixel and no text: at 0 degrees it is plotted onto itself in
# dark red (200, 0, 0), and nothing else changes.
white_ppm() { # file: a white 500 x 500 PPM
  { printf 'P6\n500 500\n255\n'; head -c 750000 /dev/zero | tr '\0' '\377'; } >"$1"
}
put_pixel() { # file, x, y, octal bytes
  printf "$4" | dd of="$1" bs=1 seek=$((15 + 3 * ($3 * 500 + $2))) conv=notrunc status=none
}
white_ppm dot.ppm
put_pixel dot.ppm 123 45 '\0\0\0'
white_ppm dot-rotated.ppm
put_pixel dot-rotated.ppm 123 45 '\310\0\0'
check "from: one pixel" 0 "$render" --from dot.ppm -a 0 -o dot-out.ppm --stats
expect "from: the pixel plotted onto itself, no text" cmp -s dot-rotated.ppm dot-out.ppm
expect "from: one pixel found" grep -qx "nonwhite: 1" out.txt
# A white pixel of the picture started from: that picture left it white.
check "from: a white pixel explained" 0 "$render" --from dot.ppm -a 0 --explain 5,5
expect "from: the picture left it" grep -qx "Pixel (5, 5) is white, as the picture the scan started from left it: the scan never wrote it." out.txt
check "from: a white pixel explained, json" 0 "$render" --from dot.ppm -a 0 --explain 5,5 --json
expect "from: json, the picture's" test "$(json_field out.txt 'j["origin"]')" = picture
check "from: no font needed" 0 env FONTCONFIG_FILE="$PWD/nofonts.conf" "$render" --from dot.ppm -a 0 -o nofont-dot.ppm
expect "from: no font needed, the same picture" cmp -s dot-rotated.ppm nofont-dot.ppm
check "from: a missing file" 1 "$render" --from missing.png -o never.png
expect "from: the file named" grep -q "^rotation-render: --from 'missing.png': " err.txt
printf 'not a picture' >text.png.txt
check "from: not a picture" 1 "$render" --from text.png.txt -o never.png
expect "from: what is wrong" grep -qx "rotation-render: --from 'text.png.txt': not a PNG, BMP or PPM picture" err.txt
check "from: the wrong size" 2 "$render" --size 100 --from dot.ppm -o never.png
expect "from: the sizes named" grep -qx "rotation-render: --from 'dot.ppm': the picture is 500 x 500 pixels, not 100 x 100 (--size)" err.txt
# A side past what the file's number can be read as is not shown as
# another number.
{ printf 'P6\n99999999999999999999 500\n255\n'; head -c 750000 /dev/zero; } >wide.ppm
check "from: a width too large" 2 "$render" --from wide.ppm -o never.png
expect "from: too large, said so" grep -qx "rotation-render: --from 'wide.ppm': the picture is too large (its width is more than 2147483647 pixels), not 500 x 500 (--size)" err.txt
check "from: an empty name" 2 "$render" --from "" -o never.png
# What is not there is not read as black, and a library's own line (libpng's
# "libpng error: Read Error") never comes before ours.
head -c 60 p.bmp >cut.bmp
head -c 1000 text-before.png >cut.png
mkfifo from-fifo
while read -r name file reason; do
  check "from: $name" 1 timeout 20 "$render" --from "$file" --stats -o never.png
  expect "from: $name, one line" test "$(cat err.txt)" = "rotation-render: --from '$file': $reason"
  expect "from: $name, nothing on standard output" test ! -s out.txt
  expect "from: $name, nothing written" test ! -e never.png
done <<'EOF'
BMP-cut-short cut.bmp the file is cut short
PNG-cut-short cut.png the file is cut short
FIFO from-fifo not a regular file (a FIFO, a device or a socket); only regular files are read
EOF
rm -f from-fifo
check "from: the angle fails" 1 "$render" --from dot.ppm -a 1e400 -o never.png
expect "from: no file from a failure" test ! -e never.png

# Large work is announced, before the error here, so it costs nothing.
check "large size" 1 "$render" --size 5001 -a 1e400 -o large.png
expect "large size announced" grep -Eq "^rotation-render: --size 5001: 25010001 pixels, about [0-9]+ MB of memory$" err.txt
check "many frames" 1 "$render" --size 1001 --frames many -a 1e400 -o large.png
expect "many frames announced" grep -Eq "^rotation-render: 1001 frames in 'many', about [0-9.]+ MB on disk in all$" err.txt
check "few frames" 1 "$render" --size 1000 --frames many -a 1e400 -o large.png
expect "few frames: no word" test "$(wc -l <err.txt)" = 1
# Progress on a terminal (script gives it one), at a size that takes a while.
if command -v script >/dev/null; then
  script -qec "'$render' --size 2000 --stats -o progress.png >/dev/null" /dev/null >progress.txt 2>&1
  expect "progress shows rows" grep -aq "row 1 of 2000" progress.txt
  expect "progress shows the holes being counted" grep -aq "counting the holes, row 1 of 2000" progress.txt
  expect "progress shows the writing" grep -aq "writing 'progress.png'" progress.txt
  expect "progress line cleared at the end" test "$(tail -c 1 progress.txt | od -An -c | tr -d ' ')" = '\r'
else
  skip "progress: no script(1) to give the renderer a terminal"
fi

# Out of memory: one line and status 1, never an abort. Skipped where the
# build cannot run under an address-space limit at all (AddressSanitizer
# reserves terabytes of it).
# (the inner subshell: the shell's own word on an abort goes to /dev/null too)
if ( (ulimit -v 400000 && exec "$render" --version); exit $? ) >/dev/null 2>&1; then
  (ulimit -v 400000 && exec "$render" --size 20000 -o huge.png) >out.txt 2>err.txt
  status=$?
  expect "no memory: exit 1 (got $status)" test "$status" = 1
  expect "no memory: the size and its need" grep -Eqx "rotation-render: not enough memory: --size 20000 needs about 1\.[0-9] GB" err.txt
  expect "no memory: no file" test ! -e huge.png
  # What the work takes after the scan is made sure of before it: the
  # generations that --generations paints, 4 bytes a pixel beside the
  # history's 4. (A limit that the rest fits under with hundreds of MB to
  # spare, and the generations do not.)
  (ulimit -v 1100000 && exec "$render" --size 10000 --generations -o huge.png) >out.txt 2>err.txt
  status=$?
  expect "no memory for the generations: exit 1 (got $status)" test "$status" = 1
  expect "no memory for the generations: named, with the need" \
    grep -Eqx "rotation-render: not enough memory: --size 10000 with --generations needs about 1\.[0-9] GB" err.txt
  expect "no memory for the generations: no file" test ! -e huge.png
  (ulimit -v 400000 && exec "$render" --size 20000 --stats --explain 1,1) >out.txt 2>err.txt
  expect "no memory to explain: the options named" \
    grep -Eqx "rotation-render: not enough memory: --size 20000 with --stats --explain needs about 4\.[0-9] GB" err.txt
  # Around the edges (what the libraries below need, the pictures, the work):
  # done or one line and status 1, never an abort or a hang.
  edge_run() { # limit, in kB
    (ulimit -v "$1" && exec timeout 60 "$render" --size 3000 --before edge-before.png -o edge.png) \
      >out.txt 2>err.txt
  }
  edge_check() { # limit, in kB
    edge_run "$1"
    local status=$?
    if [[ $status == 1 ]]; then
      expect "limit $1: one line" test "$(grep -c . err.txt)" = 1
      expect "limit $1: memory named" grep -q "^rotation-render: not enough memory" err.txt
    else
      expect "limit $1: exit 0 or 1 (got $status)" test "$status" = 0
    fi
  }
  tried=0
  for limit in 90000 110000 130000 150000 170000; do
    ( (ulimit -v "$limit" && exec "$render" --version); exit $? ) >/dev/null 2>&1 || continue # the loader's own limit
    tried=$((tried + 1))
    edge_check "$limit"
  done
  # A limit under which even --version cannot start checks nothing: if that
  # were every one, the edges were never tried.
  expect "some memory limit lets the renderer start (tried $tried)" test "$tried" -gt 0
  # Just above the least memory the pictures fit in, the libraries have the
  # least room: there Qt 6.8 waited forever for painting threads of its own
  # that could not start. That edge (found by halving, to 500 kB: it moves
  # with the libraries and the processors), then every 500 kB for 4 MB.
  low=90000 high=170000
  if edge_run "$high"; then
    while ((high - low > 500)); do
      middle=$(((low + high) / 2))
      # at or past the edge: further than the pictures' own check
      if edge_run "$middle" || ! grep -q "needs about" err.txt; then high=$middle; else low=$middle; fi
    done
    for ((limit = high; limit <= high + 4000; limit += 500)); do edge_check "$limit"; done
  else
    echo "FAIL limit $high: --size 3000 --before does not fit (status $?)"
    failures=$((failures + 1))
  fi
else
  # Not a skip: AddressSanitizer reserves terabytes of address space, so its
  # build can never run under such a limit (docs/robustness.md).
  echo "NOT HERE out of memory: this build does not run under an address-space limit"
fi

echo "cli checks: $failures failed, $skipped parts skipped"
((failures > 0)) && exit 1
((skipped > 0)) && exit 77
exit 0
