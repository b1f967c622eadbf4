#!/usr/bin/env bash
# A release of another party's invitation, checked as its organisers would:
#
#   tests/dist/release_content_test.sh [OUTPUT_DIR]
#
# runs tools/release.sh --content tests/fixtures/kestrel (every artefact,
# from nothing: several minutes) and checks that every file is named after
# that party, that its name is in the web page, the package's description
# and the zips' READMEs, and that nothing in any artefact (names, texts,
# the programs, the data, the video's metadata) names the shipped party.
# Last, the program built from the folder shows its pages exactly as the
# shipped program shows them with --content (build/invtro, if built).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/out/release-kestrel}
fixture=$root/tests/fixtures/kestrel
"$root/tools/release.sh" --content "$fixture" "$out"

# The shipped party's name and place, from the shipped facts: none of them
# may be left in another party's release.
shipped_name=$(sed -n 's/^name *= *//p' "$root/content/party.txt")
shipped_town=$(sed -n 's/^place *= *//p' "$root/content/party.txt" | sed 's/.*, //')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@" >"$work/check.log" 2>&1; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAILED: $name"; sed 's/^/  /' "$work/check.log"; fi
}

cd "$out"
check "every file is named after the party" \
  bash -c '! ls | grep -v -e "^kestrel-2028-invtro" -e "^SHA256SUMS$"'
check "every artefact, each in SHA256SUMS" \
  bash -c 'test "$(ls | grep -c "^kestrel-2028-invtro")" -ge 7 &&
           test "$(ls | grep -c "^kestrel-2028-invtro")" = "$(wc -l <SHA256SUMS)"' 

mkdir -p "$work/web" "$work/windows" "$work/dos" "$work/deb" "$work/tree" "$work/source"
unzip -q kestrel-2028-invtro-*-web.zip -d "$work/web"
unzip -q kestrel-2028-invtro-*-windows-x64.zip -d "$work/windows"
unzip -q kestrel-2028-invtro-*-dos.zip -d "$work/dos"
dpkg-deb -x kestrel-2028-invtro_*_amd64.deb "$work/deb"
tar -xzf kestrel-2028-invtro-*-linux-x86_64.tar.gz -C "$work/tree"
tar -xzf kestrel-2028-invtro-*-source.tar.gz -C "$work/source"
find "$work" -name '*.gz' -exec gunzip -f {} +  # the manual page, the changelog
check "the web page's title" grep -q '<title>KESTREL 2028 invitation</title>' "$work"/web/*/index.html
check "the package's description" bash -c "dpkg-deb -f kestrel-2028-invtro_*_amd64.deb Description | grep -q 'KESTREL 2028'"
check "the Windows README" grep -q 'KESTREL 2028' "$work"/windows/*/README.txt
check "the DOS README" grep -q 'KESTREL 2028' "$work/dos/README.TXT"
check "the video's title" bash -c "ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 kestrel-2028-invtro-*-tour.mp4 | grep -q 'KESTREL 2028'"
check "nothing names $shipped_name or $shipped_town" \
  bash -c "! grep -r -a -i -l -e '$shipped_name' -e '$shipped_town' '$work' && \
           ! ffprobe -v error -show_entries format_tags kestrel-2028-invtro-*-tour.mp4 | grep -i -e '$shipped_name' -e '$shipped_town'"
if [ -x "$root/build/invtro" ]; then
  (cd "$fixture" && "$root/build-release/invtro" OFF --frames 400 --keys 70:Enter \
     --shot 65:"$work/built-menu.png" --shot 300:"$work/built-page.png" >/dev/null)
  "$root/build/invtro" --content "$fixture" OFF --frames 400 --keys 70:Enter \
    --shot 65:"$work/preview-menu.png" --shot 300:"$work/preview-page.png" >/dev/null
  check "the build from the folder shows what --content shows" \
    bash -c "cmp '$work/built-menu.png' '$work/preview-menu.png' && cmp '$work/built-page.png' '$work/preview-page.png'"
fi
echo "release_content: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
