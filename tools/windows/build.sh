#!/usr/bin/env bash
# The Windows program, cross-built on Debian (tools/release.sh's Windows step):
#
#   tools/windows/build.sh [OUTPUT_ZIP]
#
# builds the libraries for Windows once (build-deps.sh, cached outside the
# tree), invtro.exe in build-windows/ (INVTRO_WIN_BUILD), and with OUTPUT_ZIP
# the zip a visitor unzips (package.sh) at that path. Its last line is the
# program's path, or the zip's. INVTRO_CONTENT names the content folder
# (content/ by default).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build_dir=${INVTRO_WIN_BUILD:-$root/build-windows}
zip=${1:-}
[ -z "$zip" ] || zip=$(realpath -m "$zip")
for tool in wine wineserver cmake ninja zip; do
  command -v "$tool" >/dev/null || {
    echo "tools/windows/build.sh: '$tool' is missing (tools/dev.sh test installs it)" >&2
    exit 1
  }
done

prefix=$(tools/windows/build-deps.sh | tail -n 1)

. tools/windows/wine.sh
trap wine_stop EXIT
# datac, a build-time tool, is a Windows program too: wine runs it.
wine_start "$build_dir"

echo "== Building invtro.exe" >&2
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DINVTRO_WIN_PREFIX="$prefix" \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DINVTRO_TESTS=OFF -DINVTRO_BENCH=OFF \
  -DINVTRO_CONTENT="${INVTRO_CONTENT:-$root/content}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target invtro >&2
exe=$build_dir/invtro.exe
echo "   invtro.exe: $(du -k "$exe" | cut -f1) KiB" >&2

if [ -z "$zip" ]; then
  echo "$exe"
  exit 0
fi
tools/windows/package.sh "$exe" "$prefix" "$zip" >/dev/null
echo "   $(basename "$zip"): $(du -k "$zip" | cut -f1) KiB" >&2
echo "$zip"
