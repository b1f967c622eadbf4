#!/usr/bin/env bash
# CPU cost of the show's window against the presentation floor, measured
# side by side in one run.
#
#   bench/window_cpu.sh [BUILD_DIR] [-- SHOW OPTIONS...]   (default: build)
#
# Starts its own Xvfb and runs, at the same time, the real show with music on
# SDL's dummy audio driver (from content/, where the title picture and module
# are) and invtro_present_floor, a minimal program that only streams a
# 320x200 texture at 70 Hz into a window of the same size with the same
# renderer and nearest scaling. Once the title is over (914 ticks, about 13 s)
# it takes both processes' CPU time (user + system, every thread, from
# /proc) over MEASURE_SECONDS of menu (default 20).
#
# Without a GPU, Mesa's software rasteriser does most of the work for both,
# so the ratio is the figure to watch; the goal is at most 1.15: one thread
# that presents only when a new picture exists costs little more than
# presenting itself.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
build=$(cd "$build" && pwd)
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
show_args=("$@")
measure=${MEASURE_SECONDS:-20}
title=${TITLE_SECONDS:-15}  # start-up ticks plus a margin

[ -x "$build/invtro" ] && [ -x "$build/bench/invtro_present_floor" ] ||
  { echo "window_cpu: build invtro and invtro_present_floor in $build first" >&2; exit 1; }

. "$root/bench/xvfb.sh"
start_xvfb window_cpu
export SDL_AUDIODRIVER=dummy

# Each picks its renderer as it would on a user's machine (set
# SDL_RENDER_DRIVER to hold both to one). Without a GPU the show takes
# SDL's own software renderer rather than OpenGL's rasteriser, which copies
# its CPU-scaled picture for less; the floor keeps SDL's first choice.
renderer=$("$build/bench/invtro_present_floor" --seconds 0.1 2>&1 | sed -n 's/^renderer: //p')

(cd "$root/content" && exec "$build/invtro" "${show_args[@]}") >/dev/null 2>&1 &
show=$!
pids+=("$show")
"$build/bench/invtro_present_floor" >/dev/null 2>&1 &
floor=$!
pids+=("$floor")

# utime + stime of a process, in clock ticks (the name in field 2 may hold spaces).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

sleep "$title"
show0=$(cpu_ticks "$show")
floor0=$(cpu_ticks "$floor")
wall0=$(date +%s.%N)
sleep "$measure"
show1=$(cpu_ticks "$show")
floor1=$(cpu_ticks "$floor")
wall1=$(date +%s.%N)

hz=$(getconf CLK_TCK)
awk -v s="$((show1 - show0))" -v f="$((floor1 - floor0))" -v hz="$hz" \
    -v w0="$wall0" -v w1="$wall1" -v r="$renderer" 'BEGIN {
  wall = w1 - w0
  printf "floor renderer %s, %.1f s of menu\n", r, wall
  printf "show window: %6.2f s CPU  %5.1f%% of one core\n", s / hz, 100 * s / hz / wall
  printf "floor:       %6.2f s CPU  %5.1f%% of one core\n", f / hz, 100 * f / hz / wall
  if (f > 0) printf "ratio show / floor: %.2f (goal: at most 1.15)\n", s / f
}'
