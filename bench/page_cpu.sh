#!/usr/bin/env bash
# CPU cost of the page in a browser against the native window, measured side
# by side in one run.
#
#   bench/page_cpu.sh [BUILD_DIR [SITE_DIR]] [-- PAGE QUERY]
#       defaults: build, build-web/site; e.g. -- '?paint=twostep&whole'
#
# Starts its own Xvfb and runs, at the same time, the native show in its
# window with music on SDL's dummy audio driver (from content/), and the
# built site in headless Chromium (no GPU here: it draws in software) at
# VIEWPORT (default 1280x800) from a loopback server, started with a key as
# a visitor would, music on; the window shows the picture at the size the
# page's stage gives it. Once both are at the menu it takes each one's
# CPU time (user + system, every thread; for the browser every process it
# started) over MEASURE_SECONDS (default 20) and prints both shares of one
# core and their ratio, and the X server's share beside the window's (its
# copy to the screen, which the browser's compositor does inside its own).
# The goal: the whole browser at most 2.5x the window. THREADS=1 prints the
# busiest threads; FLOOR=empty|pixel|full|prescale|small|exact opens
# page_floor.html in the site's place, the browser's cost before the show.
# CHROMIUM_ARGS adds the browser's own options (--enable-unsafe-swiftshader
# lets it draw WebGL in software, to measure that painter here).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
site=$root/build-web/site
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build=$1; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then site=$1; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
query=${1:-}
build=$(cd "$build" && pwd)
site=$(cd "$site" && pwd)
[ -x "$build/invtro" ] || { echo "page_cpu: build invtro in $build first" >&2; exit 1; }
[ -f "$site/index.html" ] || { echo "page_cpu: no site in $site (tools/web/build.sh)" >&2; exit 1; }
[ -d "$root/tests/hosts/web/node_modules/playwright-core" ] ||
  (cd "$root/tests/hosts/web" && npm ci --no-audit --no-fund --loglevel=error)

. "$root/bench/xvfb.sh"
start_xvfb page_cpu

# The window shows the picture at the size the page's stage gives it (the
# viewport less the line under the picture, at 4:3), so that both paint as
# many pixels; its settings in a folder of the run's own, so that the size
# is not kept for the user's next start.
viewport=${VIEWPORT:-1280x800}
picture=$(awk -F x '{ w = ($2 - 24) * 4 / 3; if (w > $1) w = $1; printf "%dx%d", w + 0.5, w * 3 / 4 + 0.5 }' <<<"$viewport")
config=$(mktemp -d)
(cd "$root/content" && XDG_CONFIG_HOME=$config SDL_AUDIODRIVER=dummy exec "$build/invtro" --window "$picture") \
  >/dev/null 2>&1 &
pids+=($!)
node "$root/bench/page_cpu.js" --site "$site" --window-pid "${pids[0]}" --xvfb-pid "$xvfb" --query "$query" \
  --viewport "$viewport" --window "$picture" --measure "${MEASURE_SECONDS:-20}" \
  --title "${TITLE_SECONDS:-15}"
rm -rf "$config"
