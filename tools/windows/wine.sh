# Sourced by tools/windows/build.sh and test.sh: wine in a prefix of its own
# under the Windows build folder, quiet, without its Mono and Gecko
# installers, and with no X server unless a test starts its own.
#
#   wine_start BUILD_DIR   prepares the prefix (once) and starts one server
#   wine_stop              ends that server and every program of it

wine_start() {
  export WINEPREFIX="$1/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$1"
  if [ ! -f "$WINEPREFIX/.invtro-ready" ]; then
    echo "== A wine prefix (once): $WINEPREFIX" >&2
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.invtro-ready"
  fi
  # One server for every run (datac in the build too). Its services start
  # with the first program and would keep that program's output open:
  # started here, they hold /dev/null, not the build's pipe, which ninja
  # would wait on for ever.
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  return 0
}
