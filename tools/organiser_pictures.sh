#!/usr/bin/env bash
# The pictures of ORGANISERS.md: where each file of a content folder shows,
# marked on the show's own shots (headless runs of build/invtro).
#
#   tools/organiser_pictures.sh [DIR]     default: tests/fixtures/kestrel
#
# (the fictional party of the tests: the pictures show another party than
# the shipped one, as an organiser's own would);
#
# writes docs/organisers/{title,menu,page,exit}.png. ffmpeg draws the marks
# and their labels (in DejaVu Sans, Debian's fonts-dejavu-core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
content=$(cd "${1:-$root/tests/fixtures/kestrel}" && pwd)
program=${INVTRO_BINARY:-$root/build/invtro}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
out=$root/docs/organisers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

(cd "$work" && "$program" --content "$content" OFF --frames 400 --keys 70:Enter \
   --shot 65:menu.png --shot 300:page.png --shot-tick 400:title.png >/dev/null)
(cd "$work" && "$program" --content "$content" OFF --frames 200 --keys 70:Esc,90:Enter \
   --shot-tick 1200:exit.png >/dev/null)

# mark NAME SCALE "x:y:w:h:label" ...: numbered boxes in the shot's own
# pixels, and under the picture a legend of what each number is (no commas,
# colons or quotes in a label: they would end the filter).
mark() {
  local name=$1 scale=$2 n=0
  shift 2
  local filters="format=rgb24,scale=iw*$scale:ih*$scale:flags=neighbor,pad=iw:ih+$((26 * $# + 8)):0:0:black"
  for box in "$@"; do
    n=$((n + 1))
    IFS=: read -r x y w h label <<<"$box"
    filters+=",drawbox=x=$((x * scale)):y=$((y * scale)):w=$((w * scale)):h=$((h * scale)):color=yellow:t=2"
    filters+=",drawtext=fontfile=$font:text='$n':x=$((x * scale + 3)):y=$((y * scale + 3))"
    filters+=":fontsize=14:fontcolor=black:box=1:boxcolor=yellow:boxborderw=2"
    filters+=",drawtext=fontfile=$font:text='$n  $label':x=8:y=h-$((26 * ($# - n + 1)))"
    filters+=":fontsize=16:fontcolor=yellow"
  done
  ffmpeg -v error -y -i "$work/$name.png" -vf "$filters" -frames:v 1 "$out/$name.png"
}
mark title 2 "1:1:318:198:vesk!low.pcx - the title picture in 320x200 and 256 colours"
mark menu 2 "156:6:112:14:MAIN MENU - fixed in the show" \
  "134:34:154:142:menu.txt - the 10 entries of up to 14 characters" \
  "0:186:320:13:the keys - fixed in the show"
mark page 2 "0:6:320:14:pages.txt - line 1 of a page is its heading of up to 26 characters" \
  "0:28:320:152:pages.txt - lines 2 to 15 of a page hold up to 40 characters" \
  "0:186:320:13:the keys - fixed in the show"
mark exit 1 "1:1:718:398:exit_art.txt - the exit screen of up to 25 lines of 78 characters"
echo "organiser_pictures: $(ls "$out" | tr '\n' ' ')in $out"
