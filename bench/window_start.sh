#!/usr/bin/env bash
# What the show's window costs to start, against the software-renderer floor:
# the time to the first frame on screen and the memory held at the menu.
# Two floors: the show itself held to SDL's software renderer from the start
# (what its own choice of renderer should match), and invtro_present_floor
# on it (what a window showing a picture costs at the least, without the
# show's libraries: the difference is theirs, not the window's).
#
#   bench/window_start.sh [BUILD_DIR] [-- SHOW OPTIONS...]   (default: build)
#
# Starts its own Xvfb. First frame: from the moment the script starts a program
# to its first picture on screen (SDL_RenderPresent, or SDL_UpdateWindowSurface
# for a window without a renderer; noted by the preloaded
# invtro_first_present), the median of REPEAT runs (default 5) of each, one
# at a time. Memory: the resident set (VmRSS) of each, run side by side,
# once the show is at the menu (TITLE_SECONDS, default 15). The show runs
# from content/ with music on SDL's dummy audio driver.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
build=$(cd "$build" && pwd)
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
show_args=("$@")
repeat=${REPEAT:-5}
title=${TITLE_SECONDS:-15}
shim=$build/bench/libinvtro_first_present.so

[ -x "$build/invtro" ] && [ -x "$build/bench/invtro_present_floor" ] && [ -f "$shim" ] ||
  { echo "window_start: build invtro, invtro_present_floor and invtro_first_present in $build first" >&2; exit 1; }

. "$root/bench/xvfb.sh"
start_xvfb window_start
work=$(mktemp -d)
cleanup() {
  bench_cleanup
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

# Each is started in the background, where it replaces its subshell: $! is
# then the program itself. The floor puts its pixels to the display without
# OpenGL too, as SDL's software renderer is cheapest.
run_show() { cd "$root/content" && exec "$build/invtro" "${show_args[@]}" >/dev/null 2>&1; }
run_show_software() {
  SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 run_show
}
run_floor() {
  SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
    exec "$build/bench/invtro_present_floor" >/dev/null 2>&1
}

# Milliseconds from start to first present, one run of `$1`.
first_frame_ms() {
  local log=$work/present start
  rm -f "$log"
  start=$(date +%s%N)
  FIRST_PRESENT_LOG=$log LD_PRELOAD=$shim "$1" &
  local pid=$!
  for _ in $(seq 200); do [ -s "$log" ] && break; sleep 0.02; done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$log" ] || { echo "window_start: $1 never presented" >&2; exit 1; }
  echo $((($(cat "$log") - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

show_ms=$(for _ in $(seq "$repeat"); do first_frame_ms run_show; done | median)
software_ms=$(for _ in $(seq "$repeat"); do first_frame_ms run_show_software; done | median)
floor_ms=$(for _ in $(seq "$repeat"); do first_frame_ms run_floor; done | median)

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
run_show &
show=$!
pids+=("$show")
run_show_software &
software=$!
pids+=("$software")
run_floor &
floor=$!
pids+=("$floor")
sleep "$title"
show_kb=$(rss_kb "$show")
software_kb=$(rss_kb "$software")
floor_kb=$(rss_kb "$floor")

awk -v sm="$show_ms" -v wm="$software_ms" -v fm="$floor_ms" -v sk="$show_kb" \
    -v wk="$software_kb" -v fk="$floor_kb" -v n="$repeat" 'BEGIN {
  printf "first frame (median of %d runs):\n", n
  printf "  show %d ms, show on the software renderer %d ms (ratio %.2f), floor %d ms (ratio %.2f)\n",
    sm, wm, sm / wm, fm, sm / fm
  printf "memory at the menu:\n"
  printf "  show %.1f MB, show on the software renderer %.1f MB (ratio %.2f), floor %.1f MB (ratio %.2f)\n",
    sk / 1024, wk / 1024, sk / wk, fk / 1024, sk / fk
}'
