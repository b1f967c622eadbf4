#!/usr/bin/env bash
# The Windows zip from a built invtro.exe (tools/windows/build.sh calls it):
# invtro.exe, the title picture and the module, README.txt with the keys and
# options, and the licences of everything linked in. The same files give the
# same bytes (one time stamp, the last commit's; names sorted).
#
#   tools/windows/package.sh EXE DEPS_PREFIX OUTPUT_ZIP
#
# Runs the program under wine (the caller's WINEPREFIX) for its version and
# its --help. The content folder and the party's facts are the build's
# (party.env beside EXE).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
[ $# = 3 ] || { echo "usage: tools/windows/package.sh EXE DEPS_PREFIX OUTPUT_ZIP" >&2; exit 2; }
exe=$(realpath "$1")
prefix=$2
zip_file=$(realpath -m "$3")
for tool in wine zip; do
  command -v "$tool" >/dev/null || { echo "tools/windows/package.sh: '$tool' is missing" >&2; exit 1; }
done

# shellcheck source=/dev/null
. "$(dirname "$exe")/party.env"
version=$(wine "$exe" --version | sed -n 's/^invtro \([0-9][0-9.]*\).*/\1/p' | head -n 1)
[ -n "$version" ] || { echo "tools/windows/package.sh: $exe gave no version" >&2; exit 1; }
name="$PARTY_SLUG-invtro-$version-windows-x64"
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir="$stage/$name"
mkdir -p "$dir/licences"

cp "$exe" "$PARTY_CONTENT/vesk!low.pcx" "$PARTY_CONTENT/WUXINV.S3M" "$dir/"
{
  cat <<TEXT
invtro $version for Windows (x64): the $PARTY_TITLE

$PARTY_NAME $PARTY_YEAR, $PARTY_DESCRIPTION:
$PARTY_DATES, $PARTY_PLACE.
$PARTY_WEB  ($PARTY_CONTACT)

Unzip anywhere and double-click invtro.exe. It reads the title picture
(vesk!low.pcx) and the music (WUXINV.S3M) from the folder it starts in, and
else from its own folder; put your own files of those names there to
replace them.

Keys
  Up, Down          move the bar
  Enter             open a page
  Backspace, Esc    back to the menu; Esc on the menu selects EXIT
  F11, Alt+Enter    fullscreen or window
  F12               a screenshot, into %USERPROFILE%\Pictures\invtro (the
                    window shows its name for a moment)
  After EXIT the window shows the exit screen until a key or a click.
  Closing the window or Ctrl+C ends the show too.
  A game controller works as well: d-pad or left stick Up/Down, A Enter,
  B Backspace, Start Esc, plugged in before or during the show.

The first window is the largest whole multiple of the picture that fits the
screen. Its size (as you resize it, or "invtro --window 1280x960"),
fullscreen, the scaling and the aspect are kept for the next start in
%APPDATA%\invtro\video.conf. If the music cannot start (the module is
missing or damaged), the window says why until a key.

"invtro OFF" plays without music; "invtro SETUP" first opens the sound setup
(device, mixing rate, stereo or mono, interpolation) in the window. Its
choices are kept in %APPDATA%\\invtro\\sound.conf.

Started from a console (cmd or PowerShell), the program writes its messages
and its exit screen there; cmd does not wait for a windowed program, so
"start /wait invtro --help" (or /?) keeps the prompt after them.

Options (invtro --help)
TEXT
  wine "$exe" --help
  cat <<TEXT

Licences: invtro is free software under the GNU GPL, version 2 or later
(licences/invtro.txt); its source is the release's $PARTY_SLUG-invtro-$version-source.tar.gz.
The licences folder holds the licence of every part linked into invtro.exe:
the text screen's face (Terminus Font, SIL OFL 1.1), zlib, libpng, SDL2,
libopenmpt, FFmpeg (its LGPL part), and the GCC and mingw-w64 runtimes. The
libraries were built from Debian 12's source packages of the same names.
TEXT
} | sed 's/$/\r/' >"$dir/README.txt"

cp "$root/LICENSE" "$dir/licences/invtro.txt"
cp "$root/src/data/text_font.LICENSE" "$dir/licences/Terminus-Font.txt"
for licence in "$prefix"/licences/*.txt; do cp "$licence" "$dir/licences/"; done
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/licences/GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$dir/licences/mingw-w64-runtime.txt"
for file in "$dir"/licences/*.txt; do sed -i 's/\r\{0,1\}$/\r/' "$file"; done

find "$dir" -exec touch -h -d "@$stamp" {} +
mkdir -p "$(dirname "$zip_file")"
rm -f "$zip_file"
(cd "$stage" && find "$name" -print | LC_ALL=C sort | zip -q -X -9 -@ "$zip_file")
echo "$zip_file"
