#!/usr/bin/env bash
# The Debian package, checked as a user would meet it:
#
#   tests/dist/package_test.sh BUILD_DIR [DEB]
#
# makes the .deb from BUILD_DIR (a Release build) unless DEB names one,
# unpacks it into a temporary root (dpkg -x), runs the installed program
# headless from a folder without the data files, and holds its pictures
# against the build's own program run from its content folder; a run with music must
# find the installed module, a recording the installed recorder (whose FFmpeg
# libraries the package must depend on). Then the installed desktop entry, metainfo and
# manual page must validate, and lintian must report no errors.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: package_test.sh BUILD_DIR [DEB]}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The party's facts and names, as the build made them from its content.
# shellcheck source=/dev/null
. "$build/party.env"
passed=0
failed=0
check() {  # check NAME COMMAND...: one result line
  local name=$1; shift
  if "$@" >"$work/check.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
    sed 's/^/  /' "$work/check.log"
  fi
}

if [ $# -ge 2 ]; then
  deb=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
else
  (cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; exit 1; }
  deb=$(ls "$work"/cpack/invtro_*_amd64.deb)
fi
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
dpkg -x "$deb" "$work/root"
usr=$work/root/usr

# Everything the package is for, where a desktop looks for it.
expected=(bin/invtro lib/invtro/invtro-record.so "share/invtro/vesk!low.pcx" share/invtro/WUXINV.S3M
          share/man/man6/invtro.6.gz share/applications/invtro.desktop
          share/metainfo/$PARTY_ID.metainfo.xml
          share/doc/invtro/copyright share/doc/invtro/changelog.gz
          share/doc/invtro/THIRD-PARTY.md share/doc/invtro/text_font.LICENSE)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/invtro.png")
done
missing() { for f in "${expected[@]}"; do [ -f "$usr/$f" ] || { echo "missing: $f"; return 1; }; done; }
check "the package holds every installed file" missing

# The installed program, from a folder of the user's without the data files,
# against the build's program run where the files are.
mkdir -p "$work/user" "$work/reference"
(cd "$PARTY_CONTENT" && "$build/invtro" --headless OFF --frames 10 \
   --shot "9:$work/reference/menu.png" --shot-tick "400:$work/reference/title.png" >/dev/null)
(cd "$work/user" && "$usr/bin/invtro" --headless OFF --frames 10 --shot 9:menu.png \
   --shot-tick 400:title.png >/dev/null)
check "installed: the same menu frame as the build" cmp "$work/user/menu.png" "$work/reference/menu.png"
check "installed: the same title picture as the build" cmp "$work/user/title.png" \
  "$work/reference/title.png"
with_music() {
  (cd "$PARTY_CONTENT" && "$build/invtro" --frames 10 --wav "$work/reference/music.wav" >/dev/null)
  (cd "$work/user" && "$usr/bin/invtro" --frames 10 --wav music.wav >"$work/user/out.txt")
  if grep -a "MIDAS Error" "$work/user/out.txt"; then return 1; fi
  # The mixer dithers: the same length, not the same bytes.
  [ "$(stat -c %s "$work/user/music.wav")" = "$(stat -c %s "$work/reference/music.wav")" ]
}
check "installed: plays the installed module" with_music
# The recorder is a module the program loads; its FFmpeg libraries are
# the package's dependencies all the same.
records() {
  (cd "$work/user" && "$usr/bin/invtro" --headless OFF --frames 2 --record clip.mkv >/dev/null)
  [ -s "$work/user/clip.mkv" ]
}
check "installed: records with the installed recorder" records
check "the package depends on FFmpeg's libraries" sh -c \
  "dpkg-deb -f '$deb' Depends | grep -q libavformat"
check "installed: names its licence" sh -c "'$usr/bin/invtro' --version | grep -q GPL-2.0-or-later"

# One version everywhere: the project's, the package's, the program's, the
# manual page's, the metainfo's latest release and the changelog's.
same_version() {
  local version
  version=$(sed -n 's/^project(invtro VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  local -A seen=(
    [package]=$(dpkg-deb -f "$deb" Version)
    [program]=$("$usr/bin/invtro" --version | sed -n '1s/^invtro //p')
    [manual]=$(zcat "$usr/share/man/man6/invtro.6.gz" | sed -n 's/^\.TH .*"invtro \([^"]*\)".*/\1/p')
    [metainfo]=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
                   "$usr/share/metainfo/$PARTY_ID.metainfo.xml" | head -n 1)
    [changelog]=$(zcat "$usr/share/doc/invtro/changelog.gz" | sed -n '1s/^invtro (\(.*\)).*/\1/p')
  )
  local ok=0
  for where in "${!seen[@]}"; do
    [ "${seen[$where]}" = "$version" ] || { echo "$where says '${seen[$where]}', not $version"; ok=1; }
  done
  return $ok
}
check "one version everywhere" same_version
check "desktop-file-validate" desktop-file-validate "$usr/share/applications/invtro.desktop"
check "appstreamcli validate" appstreamcli validate --no-net \
  "$usr/share/metainfo/$PARTY_ID.metainfo.xml"
man_warnings() {
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
               "$usr/share/man/man6/invtro.6.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
}
check "the manual page renders without warnings" man_warnings
lintian_errors() {
  local out
  out=$(lintian --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges' || true)
  [ -n "$out" ] && echo "$out"
  ! grep -q '^E:' <<<"$out"
}
check "lintian: no errors" lintian_errors

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
