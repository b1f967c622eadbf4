#!/usr/bin/env bash
# Every artefact a party uploads, from one command, built from nothing:
#
#   tools/release.sh [--content DIR] [OUTPUT_DIR]
#
# DIR is the party's content folder (content/ by default, ORGANISERS.md):
# every artefact is made from it and named after the party, P below, its
# facts' name and year in lower case ("night-owls-2031"). In a clean build
# folder (build-release/, removed first) and OUTPUT_DIR (default
# out/release; empty, or a previous release's, whose files go) it makes, for
# version V (CMakeLists.txt):
#   P-invtro_V_amd64.deb             the Debian package (CPack, dist/), tested
#                                    by tests/dist/package_test.sh
#   P-invtro-V-linux-x86_64.tar.gz   the installed tree (bin/, share/) for
#                                    any prefix; needs the libraries the
#                                    .deb depends on
#   P-invtro-V-web.zip               the browser site (tools/web/build.sh)
#                                    with the licence texts of what it links
#   P-invtro-V-tour.mp4              a scripted tour of the show at 2880x2160
#                                    (scale 9), 60 frames a second, H.264 +
#                                    AAC, for video sites: the title, every
#                                    page, then EXIT; the kit's default sound
#                                    whatever this user's settings
#   P-invtro-V-tour-chapters.txt     the time of each page in the tour, for
#                                    the video's description
#   P-invtro-V-source.tar.gz         the source of this commit (git archive),
#                                    with DIR as its content/: the
#                                    corresponding source the GPL asks for
#   P-invtro-V-dos.zip               INVTRO.EXE, the data and README.TXT
#                                    (the build's dos/, src/hosts/dos/)
#   P-invtro-V-windows-x64.zip       invtro.exe, the data, README.txt and the
#                                    licences (tools/windows/build.sh)
#   SHA256SUMS                       of all of the above, verified at the end
# The Windows step is called as `STEP OUTPUT_ZIP` and must write that zip.
# INVTRO_WEB=0 leaves out the browser site.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
content=$root/content
if [ "${1:-}" = --content ]; then
  [ -n "${2:-}" ] || { echo "release: --content needs a folder" >&2; exit 2; }
  content=$(cd "$2" && pwd) || exit 2
  shift 2
fi
cd "$root"
out=${1:-$root/out/release}
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$root/build-release
version=$(sed -n 's/^project(invtro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }
jobs=$(nproc)
# One time for every file in the archives: the last commit's.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)

for tool in cmake cpack ninja git zip sha256sum dpkg-shlibdeps ffmpeg; do
  command -v "$tool" >/dev/null || {
    echo "release: '$tool' is missing (tools/dev.sh test installs what this needs)" >&2
    exit 1
  }
done
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: note: uncommitted changes are built but are not in the source archive" >&2
fi

# The output folder holds nothing but a previous release, which goes.
if [ -n "$(ls -A "$out")" ] && [ ! -f "$out/SHA256SUMS" ]; then
  echo "release: $out holds other files; name an empty or a previous release's folder" >&2
  exit 1
fi
rm -rf "$build"
find "$out" -mindepth 1 -maxdepth 1 \( -name '*invtro*' -o -name SHA256SUMS \) -exec rm -rf {} +
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artefacts=()
missing=()

echo "== Build (Release, clean: $build)"
# The build checks the folder first: a fault stops it with the checker's
# messages (as `invtro --content DIR --check` gives them).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVTRO_TESTS=OFF \
  -DINVTRO_BENCH=OFF -DINVTRO_CONTENT="$content" >/dev/null
cmake --build "$build" -j "$jobs"
# The party's facts and names, as the build read them from DIR/party.txt.
# shellcheck source=/dev/null
. "$build/party.env"
name=$PARTY_SLUG-invtro-$version
deb=${PARTY_SLUG}-invtro_${version}_amd64.deb
echo "== $PARTY_TITLE ($content): $name"

echo "== Debian package"
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
cp "$work"/cpack/invtro_"$version"_amd64.deb "$out/$deb"
artefacts+=("$deb")
tests/dist/package_test.sh "$build" "$out/$deb"

# An archive of a folder, the same bytes for the same files.
tar_gz() {  # tar_gz ARCHIVE DIR NAME
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
    -C "$2" -cf - "$3" | gzip -9n >"$1"
}
zip_dir() {  # zip_dir ARCHIVE DIR NAME
  find "$2/$3" -exec touch -h -d "@$stamp" {} +
  (cd "$2" && find "$3" -print | LC_ALL=C sort | zip -q -X -@ "$1")
}

echo "== Linux tree"
cmake --install "$build" --prefix "$work/tree/$name" --strip >/dev/null
tar_gz "$out/$name-linux-x86_64.tar.gz" "$work/tree" "$name"
artefacts+=("$name-linux-x86_64.tar.gz")

if [ "${INVTRO_WEB:-1}" != 0 ]; then
  echo "== Browser site"
  site=$work/web/$name-web
  rm -rf "$root/build-web/cmake"  # the show for the web, built afresh too
  INVTRO_CONTENT=$content tools/web/build.sh "$site"
  cache=${INVTRO_WEB_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/invtro/web-deps}
  deps=$(ls -d "$cache"/*/ | head -n 1)
  mkdir -p "$site/licenses"
  cp LICENSE THIRD-PARTY.md "$site/"
  cp src/data/text_font.LICENSE "$site/licenses/Terminus-Font.txt"
  cp "$deps/share/licenses/SDL2/LICENSE.txt" "$site/licenses/SDL2.txt"
  cp "$deps/share/doc/libopenmpt/LICENSE" "$site/licenses/libopenmpt.txt"
  zip_dir "$out/$name-web.zip" "$work/web" "$name-web"
  artefacts+=("$name-web.zip")
else
  missing+=("$name-web.zip (INVTRO_WEB=0)")
fi

echo "== Tour video (2880x2160, 60 frames a second)"
# The title, then every page in turn, then EXIT from the last entry. Each page
# holds about 11 s once it has faded in, since video sites take chapters of
# 10 s at least: Enter, Esc 770 frames later, Down as the menu is back.
tour="" frame=70
chapters="0:00 Title"
for page in 1 2 3 4 5 6 7 8 9; do
  tour+="$frame:Enter,$((frame + 770)):Esc,$((frame + 880)):Down,"
  # Show frame F acts on its key in display tick 916 + F, at (915 + F) / 70 s.
  seconds=$(((915 + frame) / 70))
  title=$(sed -n "$((15 * (page - 1) + 1))s/^[0-9]*\.[[:space:]]*//p" "$content/pages.txt")
  chapters+=$'\n'"$(printf '%d:%02d %s' $((seconds / 60)) $((seconds % 60)) "${title:-Page $page}")"
  frame=$((frame + 910))
done
tour+="$frame:Enter"
mkdir -p "$work/tour/config"
# XDG_CONFIG_HOME of its own: no sound.conf, so the kit's defaults.
(cd "$content" && XDG_CONFIG_HOME="$work/tour/config" "$build/invtro" --record "$work/tour/raw.mp4" \
   --record-scale 9 --record-fps 60 --frames $((frame + 300)) --keys "$tour" >"$work/tour/out.txt")
# The tour ended when the exit screen's words came out: its line with the
# most letters and digits, whatever the content.
art_line=$(tools/exit_art_line.sh "$content")
grep -qF -- "$art_line" "$work/tour/out.txt" || { echo "release: the tour did not end" >&2; exit 1; }
# The same streams, with the title and licence in the file's metadata.
ffmpeg -loglevel error -i "$work/tour/raw.mp4" -c copy -map_metadata -1 \
  -metadata title="invtro $version: $PARTY_TITLE" \
  -metadata description="$PARTY_NAME $PARTY_YEAR, $PARTY_DESCRIPTION: $PARTY_DATES, $PARTY_PLACE. $PARTY_WEB" \
  -metadata copyright="GPL-2.0-or-later; the text screen's face: Terminus Font, SIL OFL 1.1" \
  -metadata comment="Recorded by invtro --record --record-scale 9 --record-fps 60" \
  -movflags +faststart -fflags +bitexact "$out/$name-tour.mp4"
artefacts+=("$name-tour.mp4")
printf '%s\n' "$chapters" >"$out/$name-tour-chapters.txt"
artefacts+=("$name-tour-chapters.txt")

echo "== Source"
# This commit's tree, with the release's content folder as its content/.
mkdir -p "$work/source"
git archive --format=tar --prefix="$name/" HEAD | tar -x -C "$work/source"
if [ "$content" != "$root/content" ]; then
  rm -rf "$work/source/$name/content"
  cp -rL "$content" "$work/source/$name/content"
fi
tar_gz "$out/$name-source.tar.gz" "$work/source" "$name"
artefacts+=("$name-source.tar.gz")

echo "== DOS zip"
# The Release build made INVTRO.EXE and packed its zip (src/hosts/dos/).
cp "$build/dos/invtro-$version-dos.zip" "$out/$name-dos.zip"
artefacts+=("$name-dos.zip")

step=tools/windows/build.sh
echo "== Windows zip"
# In a build folder of its own, from nothing too (the libraries' cache stays).
rm -rf "$build-windows"
INVTRO_CONTENT=$content INVTRO_WIN_BUILD=$build-windows "$step" "$out/$name-windows-x64.zip" >/dev/null
[ -f "$out/$name-windows-x64.zip" ] || { echo "release: $step made no zip" >&2; exit 1; }
artefacts+=("$name-windows-x64.zip")

echo "== Checksums"
(cd "$out" && sha256sum "${artefacts[@]}" >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
for file in "${artefacts[@]}"; do
  [ -s "$out/$file" ] || { echo "release: $file is empty" >&2; exit 1; }
  printf '  %-44s %8s KiB\n' "$file" "$(du -k "$out/$file" | cut -f1)"
done
echo "release: ${#artefacts[@]} artefacts and SHA256SUMS in $out"
if [ ${#missing[@]} -gt 0 ]; then
  printf 'release: missing: %s\n' "${missing[@]}"
fi
