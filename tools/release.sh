#!/usr/bin/env bash
# Every artefact a party uploads, from one command, built from nothing:
#
#   tools/release.sh [OUTPUT_DIR]      default: out/release
#
# In a clean build folder (build-release/, removed first) and OUTPUT_DIR
# (empty, or a previous release's, whose files go) it makes, for version V
# (CMakeLists.txt):
#   invtro_V_amd64.deb               the Debian package (CPack, dist/), tested
#                                    by tests/dist/package_test.sh
#   invtro-V-linux-x86_64.tar.gz     the installed tree (bin/, share/) for
#                                    any prefix; needs the libraries the
#                                    .deb depends on
#   invtro-V-web.zip                 the browser site (tools/web/build.sh)
#                                    with the licence texts of what it links
#   invtro-V-tour.mp4                a scripted tour of the show at 1920x1440
#                                    (scale 6), H.264 + AAC, for video sites
#   invtro-V-source.tar.gz           the source of this commit (git archive):
#                                    the corresponding source the GPL asks for
#   invtro-V-dos.zip                 INVTRO.EXE, the data and README.TXT
#                                    (the build's dos/, src/hosts/dos/)
#   invtro-V-windows-x64.zip         invtro.exe, the data, README.txt and the
#                                    licences (tools/windows/build.sh)
#   SHA256SUMS                       of all of the above, verified at the end
# The Windows step is called as `STEP OUTPUT_ZIP` and must write that zip.
# INVTRO_WEB=0 leaves out the browser site.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-$root/out/release}
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$root/build-release
version=$(sed -n 's/^project(invtro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }
jobs=$(nproc)
name=invtro-$version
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
find "$out" -mindepth 1 -maxdepth 1 \( -name 'invtro*' -o -name SHA256SUMS \) -exec rm -rf {} +
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artefacts=()
missing=()

echo "== Build (Release, clean: $build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVTRO_TESTS=OFF \
  -DINVTRO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

echo "== Debian package"
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
cp "$work"/cpack/invtro_"$version"_amd64.deb "$out/"
artefacts+=("invtro_${version}_amd64.deb")
tests/dist/package_test.sh "$build" "$out/invtro_${version}_amd64.deb"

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
  tools/web/build.sh "$site"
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

echo "== Tour video (1920x1440)"
# The title, three pages (1, 3 and 5) and back, then EXIT.
tour="70:Enter,420:Esc,480:Down,530:Down,580:Enter,930:Esc,990:Down,1040:Down,1090:Enter"
tour+=",1440:Esc,1700:Esc,1760:Enter"
mkdir -p "$work/tour"
(cd assets && "$build/invtro" --record "$work/tour/raw.mp4" --record-scale 6 --frames 2400 \
   --keys "$tour" >"$work/tour/out.txt")
grep -q "see you at the party" "$work/tour/out.txt" || { echo "release: the tour did not end" >&2; exit 1; }
# The same streams, with the title and licence in the file's metadata.
ffmpeg -loglevel error -i "$work/tour/raw.mp4" -c copy -map_metadata -1 \
  -metadata title="invtro $version: LUMENFALL 2027 invitation" \
  -metadata copyright="GPL-2.0-or-later; the text screen's face: Terminus Font, SIL OFL 1.1" \
  -metadata comment="Recorded by invtro --record --record-scale 6" \
  -movflags +faststart -fflags +bitexact "$out/$name-tour.mp4"
artefacts+=("$name-tour.mp4")

echo "== Source"
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name-source.tar.gz"
artefacts+=("$name-source.tar.gz")

echo "== DOS zip"
# The Release build made INVTRO.EXE and packed its zip (src/hosts/dos/).
cp "$build/dos/$name-dos.zip" "$out/"
artefacts+=("$name-dos.zip")

step=tools/windows/build.sh
echo "== Windows zip"
# In a build folder of its own, from nothing too (the libraries' cache stays).
rm -rf "$build-windows"
INVTRO_WIN_BUILD=$build-windows "$step" "$out/$name-windows-x64.zip" >/dev/null
[ -f "$out/$name-windows-x64.zip" ] || { echo "release: $step made no zip" >&2; exit 1; }
artefacts+=("$name-windows-x64.zip")

echo "== Checksums"
(cd "$out" && sha256sum "${artefacts[@]}" >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
for file in "${artefacts[@]}"; do
  [ -s "$out/$file" ] || { echo "release: $file is empty" >&2; exit 1; }
  printf '  %-36s %8s KiB\n' "$file" "$(du -k "$out/$file" | cut -f1)"
done
echo "release: ${#artefacts[@]} artefacts and SHA256SUMS in $out"
if [ ${#missing[@]} -gt 0 ]; then
  printf 'release: missing: %s\n' "${missing[@]}"
fi
