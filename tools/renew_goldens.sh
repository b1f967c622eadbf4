#!/usr/bin/env bash
# Renews the golden runs of a content folder on purpose, after a change to
# what the show draws from it (new pages, another title picture):
#
#   tools/renew_goldens.sh [DIR]     default: content/, the shipped folder
#
# It builds the program from DIR (build-goldens/, or INVTRO_BUILD), runs the
# golden tests with INVTRO_RENEW_GOLDENS=1 so that DIR/goldens.txt takes the
# new values, then runs them again as usual to show they hold, and says what
# changed: each picture's name (what and at which show frame or display tick)
# with its old and new hash. Commit DIR/goldens.txt with the change. The
# test fixture's folder (tests/fixtures/kestrel) renews with the shipped one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-$root/content}" && pwd)
build=${INVTRO_BUILD:-$root/build-goldens}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINVTRO_BENCH=OFF \
  -DINVTRO_CONTENT="$dir" >/dev/null
cmake --build "$build" -j 4 --target app_tests invtro >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
tests='Show.*:ContentFolder.AnotherPartysFolderRunsWithoutARebuild'
before=$(mktemp)
trap 'rm -f "$before"' EXIT
cat "$dir/goldens.txt" >"$before" 2>/dev/null || true
log=$( cd "$root/tests" && INVTRO_RENEW_GOLDENS=1 "$build/tests/app/app_tests" \
  --gtest_filter="$tests" 2>&1 >/dev/null | grep '^goldens: ' || true )
if [ -z "$log" ]; then
  echo "renew_goldens: $dir/goldens.txt holds already"
else
  echo "$log" | sed 's/^goldens: /renew_goldens: /'
fi
(cd "$root/tests" && "$build/tests/app/app_tests" --gtest_filter="$tests" >/dev/null) ||
  { echo "renew_goldens: the golden tests fail with the renewed values too" >&2; exit 1; }
echo "renew_goldens: the golden tests pass with $dir"
