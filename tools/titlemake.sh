#!/usr/bin/env bash
# A title picture from any picture: tools/titlemake.sh PICTURE OUTPUT.pcx
#
# ffmpeg reads PICTURE (PNG, JPEG, GIF, BMP, WebP...) and scales it to
# 320x200; the show shows those pixels at 4:3, so a 4:3 picture fills the
# screen as it was. invtro_titlemake (tools/titlemake/) then fits a palette of
# 256 colours to it and writes the PCX the show reads. The tool is built
# into build/ (INVTRO_BUILD) if it is not there yet; INVTRO_TITLEMAKE_TOOL
# names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ]; then
  echo "usage: tools/titlemake.sh PICTURE OUTPUT.pcx" >&2
  exit 2
fi
build=${INVTRO_BUILD:-$root/build}
tool=${INVTRO_TITLEMAKE_TOOL:-$build/tools/titlemake/invtro_titlemake}
if [ ! -x "$tool" ]; then
  [ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target invtro_titlemake >/dev/null
fi
command -v ffmpeg >/dev/null || { echo "titlemake: ffmpeg is missing (apt-get install ffmpeg)" >&2; exit 1; }
ffmpeg -v error -nostdin -i "$1" -frames:v 1 -vf "scale=320:200:flags=lanczos" \
  -f rawvideo -pix_fmt rgb24 - | "$tool" "$2"
