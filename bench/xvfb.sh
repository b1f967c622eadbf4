# Sourced by the window benchmarks: an Xvfb of their own, and the programs
# they start ended with it.
#
#   start_xvfb NAME   starts Xvfb (1920x1080) on a display it picks itself
#                     (another program may hold any fixed number), exports
#                     DISPLAY, and on exit ends every pid in `pids` and Xvfb;
#                     NAME prefixes its messages.

pids=()
bench_cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  kill -TERM "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}

start_xvfb() {
  command -v Xvfb >/dev/null || { echo "$1: Xvfb is not installed" >&2; exit 1; }
  local fifo display
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  exec 3<>"$fifo"
  rm -f "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  trap bench_cleanup EXIT
  read -r -t 10 display <&3 || { echo "$1: Xvfb did not start" >&2; exit 1; }
  exec 3<&-
  export DISPLAY=":$display"
}
