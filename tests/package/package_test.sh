#!/usr/bin/env bash
# The Debian package as a user meets it: lintian, the desktop entry, the
# software-centre metadata and the manual pages as installed, the version
# everywhere, and the renderer run from the unpacked package, whose picture
# must be the build's, byte for byte.
# usage: package_test.sh PACKAGE.deb BUILD-DIR
set -u
deb=$(realpath "$1")
build=$(realpath "$2")
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
expect() { # name, condition...
  local name=$1
  shift
  "$@" || fail "$name"
}
# A check's output is the fault: it passes when it prints nothing.
silent() { # name, command...
  local name=$1 out
  shift
  out=$("$@" 2>&1) && [[ -z $out ]] || { fail "$name"; printf '%s\n' "$out"; }
}

# lintian, as Debian's archive would run it. It refuses to be quiet about root.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>&1 ||
  fail "lintian"
grep -v '^running with root privileges' "$work/lintian.txt"

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
# Liberation 2.1.5, by the name of Debian 13 and later or of Debian 12
expect "depends on the serif font" grep -qF 'fonts-liberation (>= 1:2.1.5) | fonts-liberation2' <<<"$depends"
expect "depends on Qt Widgets, found in the binaries" grep -q 'libqt6widgets6' <<<"$depends"

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/rotation usr/bin/rotation-render \
         usr/share/applications/rotation.desktop \
         usr/share/icons/hicolor/scalable/apps/rotation.svg \
         usr/share/man/man1/rotation.1.gz usr/share/man/man1/rotation-render.1.gz \
         usr/share/doc/rotation/copyright usr/share/doc/rotation/changelog.gz; do
  expect "installed: /$f" test -s "$root/$f"
done

silent "desktop-file-validate" desktop-file-validate "$root/usr/share/applications/rotation.desktop"
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if [[ ${#metainfo[@]} == 1 && -s ${metainfo[0]} ]]; then
  appstreamcli validate --no-net "${metainfo[0]}" >"$work/appstream.txt" 2>&1 ||
    { fail "appstreamcli validate"; cat "$work/appstream.txt"; }
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
  expect "metainfo launches the installed desktop entry" test -s "$root/usr/share/applications/$launchable"
  # The screenshot's URL points at the README's picture on the main branch.
  screenshot=$(sed -n 's:.*<image>.*/raw/main/\(.*\)</image>.*:\1:p' "${metainfo[0]}")
  expect "metainfo's screenshot is in the repository (${screenshot:-none})" \
    test -n "$screenshot" -a -s "$source/$screenshot"
  expect "metainfo names this release" grep -q "<release version=\"$version\"" "${metainfo[0]}"
else
  fail "one metainfo file in /usr/share/metainfo"
fi

for page in rotation rotation-render; do
  man=$root/usr/share/man/man1/$page.1.gz
  warnings=$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
  [[ -z $warnings ]] || { fail "man --warnings $page"; printf '%s\n' "$warnings"; }
  expect "$page(1) says version $version" grep -q "^\.TH .* \"rotation $version\"" <(zcat "$man")
  # An entry is .TP, its tag line, then its text: not another request that
  # starts an entry or a section.
  empty=$(zcat "$man" | awk '
    /^\.TP/ { tag = NR + 1; next }
    NR == tag + 1 && tag && /^\.(TP|SH|SS|PP|P|LP)( |$)/ { print "line " NR - 1 ": " prev }
    { prev = $0 }
    END { if (tag && NR == tag) print "last line: " prev }')
  [[ -z $empty ]] || fail "$page(1) has an entry with no text: $empty"
done

# The programs say the package's version and the arithmetic they run on
# (the hardware's on amd64); neither needs a display for it.
arithmetic='[a-z0-9]*'
[[ $(dpkg-deb -f "$deb" Architecture) == amd64 ]] && arithmetic=x87
for program in rotation rotation-render; do
  said=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version 2>&1)
  expect "$program --version says $version (arithmetic: $arithmetic) (said: $said)" \
    grep -qx "$program $version (arithmetic: $arithmetic)" <<<"$said"
done

# The renderer from the package against the build's: the same picture.
cases=(
  "default|"
  "fan of copies at -10|-a -10"
  "bold italic 80 at 1000 pixels|--bold --italic --height 80 --size 1000 -a 33.3"
)
for row in "${cases[@]}"; do
  name=${row%%|*}
  read -r -a args <<<"${row#*|}"
  "$root/usr/bin/rotation-render" "${args[@]}" -o "$work/package.png" ||
    { fail "packaged rotation-render: $name"; continue; }
  "$build/src/render/rotation-render" "${args[@]}" -o "$work/build.png" ||
    { fail "built rotation-render: $name"; continue; }
  expect "same picture from the package: $name" cmp -s "$work/package.png" "$work/build.png"
done

if ((failures)); then
  echo "package_test: $failures failed"
  exit 1
fi
echo "package_test: passed ($(basename "$deb"))"
