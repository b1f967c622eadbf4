# Sourced by the bench scripts: start_xvfb starts an Xvfb of the script's own
# and exports DISPLAY; Xvfb picks a free display itself and says which
# (another program on the machine may hold any fixed number). Its process
# id is in $xvfb.
start_xvfb() {
  local fifo display
  command -v Xvfb >/dev/null || { echo "$0: Xvfb is not installed" >&2; exit 1; }
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  exec 3<>"$fifo"
  rm -f "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 10 display <&3 || { echo "$0: Xvfb did not start" >&2; exit 1; }
  exec 3<&-
  export DISPLAY=":$display"
}
