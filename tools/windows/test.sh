#!/usr/bin/env bash
# Builds invtro.exe (static, x86-64, mingw-w64) and its zip with
# tools/windows/build.sh and runs their smoke suite under wine in a prefix of
# its own under the build folder.
#
#   tools/windows/test.sh [LINUX_INVTRO]   default: build/invtro, the reference the
#                                      headless files must equal byte for byte
#
# Headless runs need no X server; the window test starts an Xvfb of its own
# (-displayfd, never a fixed display number). The libraries come from
# tools/windows/build-deps.sh's cache. Its last line counts its cases.
set -euo pipefail
# The caller's SDL drivers (tools/dev.sh sets dummy ones for its own tests)
# would change what the Windows program opens.
unset SDL_AUDIODRIVER SDL_VIDEODRIVER

root=$(cd "$(dirname "$0")/../.." && pwd)
# A line of the exit screen: a run that printed it reached its end.
art_line=$("$root/tools/exit_art_line.sh" "$root/content")
cd "$root"
build_dir=${INVTRO_WIN_BUILD:-$root/build-windows}
linux=$(realpath "${1:-$root/build/invtro}")
[ -x "$linux" ] || { echo "tools/windows/test.sh: no Linux build at $linux" >&2; exit 1; }

. tools/windows/wine.sh
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wine_stop
  rm -rf "$work"
}
trap cleanup EXIT

# --- The program and its zip (tools/windows/build.sh) -------------------------
version=$(sed -n 's/^project(invtro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip_file="$work/invtro-$version-windows-x64.zip"
INVTRO_WIN_BUILD=$build_dir tools/windows/build.sh "$zip_file" >/dev/null
exe="$build_dir/invtro.exe"
wine_start "$build_dir"

# --- The smoke suite ------------------------------------------------------------
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "  ok   $1"; }
fail() { failed=$((failed + 1)); echo "  FAIL $1${2:+: $2}"; }

# A folder with the assets, one per run.
folder() {  # folder NAME [ASSET...]: prints a fresh folder holding the named assets
  local dir="$work/$1"; shift
  mkdir -p "$dir"
  for asset in "$@"; do cp "$root/content/$asset" "$dir/"; done
  echo "$dir"
}
both_assets=("vesk!low.pcx" WUXINV.S3M)

# run_exe DIR ARGS...: the Windows program in DIR, stdout and stderr to DIR/out, DIR/err
run_exe() {
  local dir=$1; shift
  local code=0
  (cd "$dir" && timeout 120 wine "$exe" "$@" >out 2>err) || code=$?
  echo "$code"
}
run_linux() {
  local dir=$1; shift
  local code=0
  # Its settings from $config alone, never from the person's own folder.
  (cd "$dir" && XDG_CONFIG_HOME="${config:-$work/no-config}" SDL_AUDIODRIVER=dummy \
     timeout 60 "$linux" "$@" >out 2>err) || code=$?
  echo "$code"
}

echo "== Windows smoke suite (wine $(wine --version 2>/dev/null | sed 's/^wine-//'))"

# 1. --version, --help and --list-audio-devices: the same program; every Linux
#    option is there.
d=$(folder version)
code=$(run_exe "$d" --version)
if [ "$code" = 0 ] && cmp -s "$d/out" <("$linux" --version); then pass "--version"
else fail "--version" "exit $code, $(head -c 200 "$d/out")"; fi
d=$(folder help)
code=$(run_exe "$d" --help)
options() { grep -o '^  --[a-z-]*' "$1" | sort; }
"$linux" --help >"$d/linux"
if [ "$code" = 0 ] && cmp -s <(options "$d/out") <(options "$d/linux") &&
   tr -s '\r\n ' '   ' <"$d/out" | grep -q "H.264 is the Linux build's"; then pass "--help: every option, the .mp4 codecs"
else fail "--help" "exit $code"; fi
for ask in "/?" -h; do
  code=$(run_exe "$d" "$ask")
  if [ "$code" = 0 ] && grep -q "^  --record " "$d/out"; then pass "$ask: the help"
  else fail "$ask" "exit $code, $(head -c 200 "$d/out")"; fi
done

# 1b. What Explorer shows of the program: its icon and version, and a
#     manifest that keeps it sharp on every monitor.
windres=$(command -v x86_64-w64-mingw32-windres || true)
if [ -n "$windres" ] && "$windres" -i "$exe" -J coff -O rc -o "$work/resources.rc" 2>/dev/null; then
  major_minor_patch=$(echo "$version" | sed 's/\./, /g')
  if grep -q "RT_GROUP_ICON" "$work/resources.rc" &&
     grep -q "FILEVERSION $major_minor_patch, 0" "$work/resources.rc" &&
     grep -aq "PerMonitorV2" "$exe"; then pass "resources: icon, version $version, per-monitor DPI"
  else fail "resources" "no icon, version or DPI awareness in invtro.exe"; fi
else fail "resources" "x86_64-w64-mingw32-windres cannot read invtro.exe"; fi

d=$(folder devices)
code=$(run_exe "$d" --list-audio-devices)
# (wine's own sound drivers may complain on standard error of no card here)
if [ "$code" = 0 ]; then pass "--list-audio-devices: $(wc -l <"$d/out") device(s)"
else fail "--list-audio-devices" "exit $code, $(head -c 200 "$d/err")"; fi

# 2. Headless runs give the Linux build's files and output byte for byte:
#    pictures (--shot, --shot-tick), music (--wav), the text it prints; file
#    names in UTF-8 (the manifest makes it the program's code page).
cases=(
  # name | arguments
  "tour|--headless --frames 1300 --keys 70:Enter,240:Esc,350:Down,360:Down,400:Enter,560:Backspace,700:Up,900:Esc,1000:Enter --shot 65:a.png --shot 200:b.png --shot 480:c.png --shot-tick 30:d.png --wav m.wav"
  "off|OFF --headless --frames 400 --keys 70:Enter --shot 399:a.png"
  "signal|--headless --frames 900 --keys 70:Enter --signal-at 400:INT --shot 300:a.png --wav m.wav"
  "term|--headless --frames 900 --signal-at 300:TERM --wav m.wav"
  "utf8|--headless --frames 100 --shot 65:bild_ä.png --wav musik_ö.wav"
)
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  win=$(folder "win-$name" "${both_assets[@]}")
  lin=$(folder "linux-$name" "${both_assets[@]}")
  wcode=$(run_exe "$win" "${args[@]}")
  lcode=$(run_linux "$lin" "${args[@]}")
  different=""
  for file in out err $(cd "$lin" && ls -- *.png *.wav 2>/dev/null); do
    cmp -s "$win/$file" "$lin/$file" || different+=" $file"
  done
  if [ "$wcode" = "$lcode" ] && [ -z "$different" ]; then pass "headless $name: the Linux build's bytes"
  else fail "headless $name" "exit $wcode (Linux $lcode), differ:$different $(head -c 300 "$win/err")"; fi
done

# 2b. Files as the Linux build treats them, its exit code, messages and
#     folder afterwards (no temporary file left): an old file replaced whole,
#     a shot the run never reaches, a folder that is not there, an output over
#     the module, a folder in the module's place.
file_cases=(
  # name | made in the folder first | arguments
  "replace|printf old >a.png|--headless --frames 100 --shot 65:a.png"
  "unreached||--headless --frames 100 --shot 65:a.png --shot 500:b.png"
  "nofolder||--headless --frames 100 --shot 65:no/a.png"
  "over-module||--headless --frames 100 --wav WUXINV.S3M"
  "module-folder|rm WUXINV.S3M; mkdir WUXINV.S3M|--headless --frames 100"
  # A run that fails puts none of its files in place; a read-only file is
  # not replaced; a dead run's temporary goes; a refused buffer writes nothing.
  "unreached-keeps|printf old >m.wav; printf old >a.png|--headless --frames 100 --wav m.wav --shot 65:a.png --shot 500:b.png"
  "read-only|printf old >m.wav; chmod 444 m.wav|--headless --frames 50 --wav m.wav"
  "dead-temporary|printf x >.m.wav.tmp-999999-0; printf x >.a.png.tmp-999999-2|--headless --frames 50 --wav m.wav"
  "no-buffer|printf old >m.wav|--headless --frames 50 --free-paragraphs 100 --wav m.wav"
)
for entry in "${file_cases[@]}"; do
  IFS='|' read -r name setup rest <<<"$entry"
  read -r -a args <<<"$rest"
  win=$(folder "win-file-$name" "${both_assets[@]}")
  lin=$(folder "linux-file-$name" "${both_assets[@]}")
  (cd "$win" && eval "$setup")
  (cd "$lin" && eval "$setup")
  wcode=$(run_exe "$win" "${args[@]}")
  lcode=$(run_linux "$lin" "${args[@]}")
  different=""
  [ "$(cd "$win" && ls -A)" = "$(cd "$lin" && ls -A)" ] || different+=" the listing"
  for file in $(cd "$lin" && find . -type f | sort); do
    cmp -s "$win/$file" "$lin/$file" || different+=" $file"
  done
  if [ "$wcode" = "$lcode" ] && [ -z "$different" ]; then pass "files $name: as on Linux (exit $wcode)"
  else fail "files $name" "exit $wcode (Linux $lcode), differ:$different $(head -c 300 "$win/err")"; fi
done
# Windows' own: names that differ only in case are one file; the data files
# beside invtro.exe serve a run from a folder without them.
d=$(folder case "${both_assets[@]}")
code=$(run_exe "$d" --headless --frames 100 --shot 65:a.png --shot 70:A.PNG)
if [ "$code" = 2 ] && grep -q 'name the same file' "$d/err" && [ ! -e "$d/a.png" ]; then
  pass "files: a.png and A.PNG are one file"
else fail "files: case" "exit $code, $(head -c 300 "$d/err")"; fi
program=$(folder program "${both_assets[@]}")
cp "$exe" "$program/"
d=$(folder elsewhere)
lin=$(folder linux-elsewhere "${both_assets[@]}")
code=0
(cd "$d" && timeout 120 wine "$program/invtro.exe" --headless --frames 100 --shot 65:a.png \
   --wav m.wav >out 2>err) || code=$?
run_linux "$lin" --headless --frames 100 --shot 65:a.png --wav m.wav >/dev/null
if [ "$code" = 0 ] && cmp -s "$d/a.png" "$lin/a.png" && cmp -s "$d/m.wav" "$lin/m.wav"; then
  pass "files: the title picture and the module from invtro.exe's folder"
else fail "files: beside invtro.exe" "exit $code, $(head -c 300 "$d/err")"; fi

# 2c. Messages as the Linux build's, byte for byte, with its exit code: one
#     line a failure, naming the file and the real reason.
message_cases=(
  # name | made in the folder first | arguments
  "kit-ends||--headless --frames 50 --wav m.wav --shot 5:a.png"
  "png-title|cp \"$root/tests/hosts/display/text_mode_golden.png\" 'vesk!low.pcx'|OFF --headless --frames 5"
  "second-keyword||OFF SETUP --headless --frames 5"
  "unreached||--headless --frames 50 --wav m.wav --shot 10:a.png --shot 400:b.png"
)
for entry in "${message_cases[@]}"; do
  IFS='|' read -r name setup rest <<<"$entry"
  read -r -a args <<<"$rest"
  win=$(folder "win-message-$name" "${both_assets[@]}")
  lin=$(folder "linux-message-$name" "${both_assets[@]}")
  [ "$name" != kit-ends ] || rm "$win/WUXINV.S3M" "$lin/WUXINV.S3M"
  (cd "$win" && eval "$setup")
  (cd "$lin" && eval "$setup")
  wcode=$(run_exe "$win" "${args[@]}")
  lcode=$(run_linux "$lin" "${args[@]}")
  if [ "$wcode" = "$lcode" ] && cmp -s "$win/err" "$lin/err" && [ -s "$lin/err" ]; then
    pass "messages $name: as on Linux (exit $wcode, $(wc -l <"$win/err") line(s))"
  else fail "messages $name" "exit $wcode (Linux $lcode): $(head -c 300 "$win/err") | Linux: $(head -c 300 "$lin/err")"; fi
done
# The module beside invtro.exe is an input too, named from any folder.
d=$(folder over-installed)
code=0
(cd "$d" && timeout 120 wine "$program/invtro.exe" --headless --frames 10 \
   --wav "$(winepath -w "$program/WUXINV.S3M")" >out 2>err) || code=$?
if [ "$code" = 2 ] && grep -q 'would overwrite the module WUXINV.S3M' "$d/err" &&
   cmp -s "$program/WUXINV.S3M" "$root/content/WUXINV.S3M"; then
  pass "files: an output over the module beside invtro.exe is refused"
else fail "files: over the module beside invtro.exe" "exit $code, $(head -c 300 "$d/err")"; fi
# --signal-at 0 never comes, and is refused; standard output that takes
# nothing fails --help, --version and a run.
d=$(folder signal-zero)
code=$(run_exe "$d" --headless --frames 5 --signal-at 0:INT)
if [ "$code" = 2 ] && grep -q 'T from 1 to' "$d/err"; then pass "--signal-at 0: refused"
else fail "--signal-at 0" "exit $code, $(head -c 300 "$d/err")"; fi
for args in "--help" "--version" "--headless --frames 5"; do
  d=$(folder full-output "${both_assets[@]}")
  code=0
  # shellcheck disable=SC2086
  (cd "$d" && timeout 120 wine "$exe" $args >/dev/full 2>err) || code=$?
  if [ "$code" = 1 ] && grep -qx 'invtro: standard output: no space left on device' "$d/err"; then
    pass "standard output full: $args fails, saying so"
  else fail "standard output full: $args" "exit $code, $(head -c 300 "$d/err")"; fi
done
# A full disk is said to be one (Windows' C library calls a short write an
# invalid argument), for the WAV and the recording; where a small disk can
# be mounted.
small="$work/small-disk"
mkdir -p "$small"
if mount -t tmpfs -o size=300k tmpfs "$small" 2>/dev/null; then
  for output in "--wav small-disk/m.wav" "--record small-disk/v.mkv"; do
    code=0
    # shellcheck disable=SC2086
    (cd "$work" && cp "$root/content/WUXINV.S3M" "$root/content/vesk!low.pcx" . &&
       timeout 120 wine "$exe" --headless --frames 300 $output >/dev/null 2>full-err) || code=$?
    if [ "$code" = 1 ] && grep -q 'no space left on device$' "$work/full-err" &&
       [ "$(wc -l <"$work/full-err")" = 1 ] && [ -z "$(ls -A "$small")" ]; then
      pass "a full disk: $output says so in one line, and leaves nothing"
    else fail "a full disk: $output" "exit $code, $(head -c 300 "$work/full-err")"; fi
  done
  umount "$small"
else
  echo "  skip a full disk: no small disk can be mounted here"
fi

# 3. A missing module: the kit's line, and the show goes on (exit code 0).
win=$(folder win-nomodule "vesk!low.pcx")
lin=$(folder linux-nomodule "vesk!low.pcx")
wcode=$(run_exe "$win" --headless --frames 100)
lcode=$(run_linux "$lin" --headless --frames 100)
if [ "$wcode" = 0 ] && grep -q '^MIDAS Error' "$win/out" && cmp -s "$win/out" "$lin/out" &&
   cmp -s "$win/err" "$lin/err"; then
  pass "missing module: $(grep '^MIDAS Error' "$win/out")"
else fail "missing module" "exit $wcode, $(head -c 300 "$win/out")"; fi

# 4. SETUP: no terminal setup on Windows, said in one line; the show goes on.
d=$(folder setup "${both_assets[@]}")
code=$(run_exe "$d" SETUP --headless --frames 100)
if [ "$code" = 0 ] && [ "$(grep -c 'no terminal sound setup on Windows' "$d/err")" = 1 ]; then
  pass "SETUP: one line, no terminal setup"
else fail "SETUP" "exit $code, $(head -c 300 "$d/err")"; fi

# 5. The sound settings in %APPDATA%\invtro\sound.conf: mono there gives the
#    music the Linux build makes with the same file in its place; a damaged
#    file is named in one warning and the defaults play.
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$(winepath -u "$appdata" 2>/dev/null)
settings_cases=(
  # name | the file's text | what the Windows run's standard error holds
  "mono|mode = mono|"
  "notepad|"$'\xEF\xBB\xBF'"mode = mono|"
  "damaged|mode = sideways|invtro: Sound settings file ${appdata}\\invtro\\sound.conf ignored"
)
for entry in "${settings_cases[@]}"; do
  IFS='|' read -r name text want <<<"$entry"
  mkdir -p "$appdata_unix/invtro" "$work/config-$name/invtro"
  printf '%s\n' "$text" >"$appdata_unix/invtro/sound.conf"
  printf '%s\n' "$text" >"$work/config-$name/invtro/sound.conf"
  win=$(folder "win-settings-$name" "${both_assets[@]}")
  lin=$(folder "linux-settings-$name" "${both_assets[@]}")
  wcode=$(run_exe "$win" --headless --frames 200 --wav m.wav)
  lcode=$(config="$work/config-$name" run_linux "$lin" --headless --frames 200 --wav m.wav)
  rm -f "$appdata_unix/invtro/sound.conf"
  if [ "$wcode" = 0 ] && [ "$lcode" = 0 ] && cmp -s "$win/m.wav" "$lin/m.wav" &&
     { [ -z "$want" ] && [ ! -s "$win/err" ] || grep -qF "$want" "$win/err"; }; then
    pass "settings in %APPDATA%: $name"
  else fail "settings: $name" "exit $wcode (Linux $lcode), $(head -c 300 "$win/err")"; fi
done
# SETUP on the text screen saves its choices there, whole (nothing else left
# in the folder): 32000 Hz and mono, then Enter.
d=$(folder setup-saved "${both_assets[@]}")
rm -rf "$appdata_unix/invtro"
code=$(run_exe "$d" SETUP --setup-keys 5:Right,10:Down,15:Right,20:Down,25:Right,30:Enter \
  --frames 5)
saved=$(cat "$appdata_unix/invtro/sound.conf" 2>/dev/null || true)
if [ "$code" = 0 ] && [ "$(ls -A "$appdata_unix/invtro")" = sound.conf ] &&
   grep -qx 'mixing_rate = 32000' <<<"$saved" && grep -qx 'mode = mono' <<<"$saved"; then
  pass "SETUP on the text screen: saved in %APPDATA%"
else fail "SETUP saved" "exit $code, $(ls -A "$appdata_unix/invtro" 2>&1) $(head -c 300 "$d/err")"; fi
rm -rf "$appdata_unix/invtro"
defaults=$(folder "linux-defaults" "${both_assets[@]}")
run_linux "$defaults" --headless --frames 200 --wav m.wav >/dev/null
if ! cmp -s "$defaults/m.wav" "$work/linux-settings-mono/m.wav"; then pass "settings: mono is heard"
else fail "settings: mono" "the same music as the defaults"; fi

# 5b. Started from a console (cmd in a terminal): the windowed program borrows
#     it, the exit screen's UTF-8 arrives whole through WriteConsoleW, and a
#     recording draws its progress bar there, which it leaves out for a file.
d=$(folder console "${both_assets[@]}")
socket="invtro-win-$$"
tmux -L "$socket" new-session -d -x 100 -y 40 "cd '$d' && wine cmd /c start /wait '$(winepath -w "$exe")' \
  --headless --frames 300 --keys 70:Esc,100:Enter --record v.mkv; echo \$? >code; sleep 60"
for _ in $(seq 150); do [ -s "$d/code" ] && break; sleep 0.2; done
screen=$(tmux -L "$socket" capture-pane -p 2>/dev/null || true)
tmux -L "$socket" kill-server 2>/dev/null || true
if [ "$(cat "$d/code" 2>/dev/null)" = 0 ] && grep -q '^Attention! This InvTro' <<<"$screen" &&
   grep -qF -- "$art_line" <<<"$screen" &&
   grep -qE '^\[#+-*\] +[0-9]+%  frame [0-9]+/1424' <<<"$screen"; then
  pass "console: the notice, the exit screen and the progress bar in the parent's console"
else fail "console" "$(head -c 400 <<<"$screen")"; fi

# 6. --record: a video ffprobe reads, with the streams each container promises
#    (and a file name FFmpeg gets in UTF-8).
for entry in "mkv|ffv1,flac" "mp4|mpeg4,aac"; do
  ext=${entry%%|*}
  d=$(folder "record-$ext" "${both_assets[@]}")
  code=$(run_exe "$d" --headless --frames 140 --record "vidéo.$ext")
  streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$d/vidéo.$ext" 2>&1 |
              sort | paste -sd, || true)
  frames=$(ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets \
             -of csv=p=0 "$d/vidéo.$ext" 2>/dev/null || true)
  want=$(tr , '\n' <<<"${entry#*|}" | sort | paste -sd,)
  # 140 show frames after the start-up ticks; a repeated picture is still a packet.
  # Nothing on standard error: FFmpeg's own lines (a thread warning for
  # every .mp4) are not the user's.
  if [ "$code" = 0 ] && [ "$streams" = "$want" ] && [ "${frames:-0}" -gt 140 ] &&
     [ ! -s "$d/err" ]; then
    pass "--record .$ext: $streams, $frames video packets"
  else fail "--record .$ext" "exit $code, streams '$streams', packets '$frames', $(head -c 300 "$d/err")"; fi
done

# 7. The window, under an X server of its own: the keys reach the show, the
#    program's F12 screenshots show where the menu bar is, EXIT shows the exit
#    screen there until a key, and the program ends with 0.
window_test() {
  local d fifo display="" window="" code
  # wine's desktop process was started without a display: a new server.
  wineserver -k 2>/dev/null || true
  wineserver -w
  d=$(folder window "${both_assets[@]}")
  fifo="$work/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >"$d/xvfb.log" 2>&1 &
  xvfb=$!
  read -r -t 20 display <"$fifo" || true
  [ -n "$display" ] || { fail "window" "Xvfb gave no display"; return; }
  export DISPLAY=":$display"
  # With the music, and wine without its sound drivers: no device opens with
  # any of SDL's Windows drivers, and the show plays on silently.
  local no_sound="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv,wineoss.drv="
  (cd "$d" && unset SDL_AUDIODRIVER &&
     SDL_VIDEODRIVER=windows WINEDLLOVERRIDES="$no_sound" timeout 180 wine "$exe" >out 2>err
     echo $? >code) &
  for _ in $(seq 100); do
    # Its title is the party's: "NAME YEAR invitation".
    window=$(xdotool search --onlyvisible --name ' invitation$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { fail "window" "no window appeared: $(head -c 300 "$d/err")"; return; }
  xdotool windowfocus "$window" 2>/dev/null || true
  # bar_until SECONDS WANT: F12 until the menu bar's top row is WANT (-1: a
  # page); the last one seen is in $bar
  bar_until() {
    local deadline=$((SECONDS + $1)) name shots
    bar=""
    while [ $SECONDS -lt $deadline ]; do
      # The next number after the highest, as the program names them.
      shots=$(find "$pictures" -maxdepth 1 -name 'invtro_*.png' 2>/dev/null |
                sed -n 's/.*invtro_0*\([0-9][0-9]*\)\.png$/\1/p' | sort -n | tail -n 1)
      name=$(printf '%s/invtro_%04d.png' "$pictures" $((${shots:-0} + 1)))
      xdotool key F12
      for _ in $(seq 30); do
        bar=$(python3 "$root/tools/windows/bar_top.py" "$name" 2>/dev/null) && break
        sleep 0.1
      done
      [ "$bar" = "$2" ] && return 0
      sleep 0.3
    done
    return 1
  }
  local step seconds key want bar
  # F12 writes into the user's pictures folder, %USERPROFILE%\Pictures\invtro.
  local pictures
  pictures=$(winepath -u "$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')" 2>/dev/null)/Pictures/invtro
  # Each key moves the show somewhere only that key takes it.
  for step in "30|start|37" "8|Up|163" "8|Down|37" "10|Return|-1" "10|BackSpace|37" "8|Escape|163"; do
    IFS='|' read -r seconds key want <<<"$step"
    [ "$key" = start ] || xdotool key "$key"
    bar_until "$seconds" "$want" || { fail "window: $key" "bar at '$bar', not $want"; return; }
    # The bar is gone as soon as the menu fades; the page takes a moment more
    # to be there for BackSpace.
    sleep 1.5
  done
  # EXIT: the exit screen in the window, until a key.
  xdotool key Return
  bar_until 15 text || { fail "window: EXIT" "no exit screen in the window, bar at '$bar'"; return; }
  sleep 1
  [ ! -f "$d/code" ] || { fail "window: exit screen" "gone without a key"; return; }
  xdotool key space
  for _ in $(seq 150); do [ -f "$d/code" ] && break; sleep 0.2; done
  code=$(cat "$d/code" 2>/dev/null || echo none)
  if [ "$code" = 0 ] && grep -qF -- "$art_line" "$d/out"; then
    pass "window: Up, Down, Return, BackSpace, Escape reach the show; EXIT shows the exit screen until a key, then 0"
    if [ "$(grep -c 'the show goes on silently' "$d/err")" = 1 ] &&
       grep -q '^invtro: no sound (winmm' "$d/err"; then
      pass "window: WASAPI, DirectSound, WinMM in turn, then one line and silence"
    else fail "window: no sound" "$(head -c 300 "$d/err")"; fi
  else fail "window: EXIT" "exit $code, $(head -c 300 "$d/err")"; fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
  unset DISPLAY
}
window_test

# 8. Only Windows' own DLLs: everything else is linked in.
system_dlls='^(advapi32|bcrypt|comdlg32|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|setupapi|shell32|user32|version|winmm|ws2_32|dwmapi|uxtheme|hid|cfgmgr32)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
others=$(tr 'A-Z' 'a-z' <<<"$imports" | grep -Ev "$system_dlls" || true)
if [ -n "$imports" ] && [ -z "$others" ]; then pass "imports: $(paste -sd' ' <<<"$imports")"
else fail "imports" "not Windows' own: $others"; fi

# 9. The zip: the program, its assets, README.txt and the licences, in a
#    folder of the zip's own name.
listing=$(python3 -m zipfile -l "$zip_file" | awk 'NR > 1 {print $1}')
# The folder inside is named for the party (the build's party.env).
# shellcheck source=/dev/null
top=$(. "$build_dir/party.env" && echo "$PARTY_SLUG-invtro-$version-windows-x64")
missing=""
for member in invtro.exe 'vesk!low.pcx' WUXINV.S3M README.txt licences/invtro.txt \
              licences/Terminus-Font.txt licences/zlib.txt licences/libpng.txt licences/SDL2.txt \
              licences/libopenmpt.txt licences/FFmpeg.txt licences/GCC-runtime.txt \
              licences/mingw-w64-runtime.txt; do
  grep -qxF "$top/$member" <<<"$listing" || missing+=" $member"
done
mkdir -p "$work/unzipped"
(cd "$work/unzipped" && python3 -m zipfile -e "$zip_file" .)
if [ -n "$missing" ]; then fail "zip" "missing:$missing"
elif ! cmp -s "$work/unzipped/$top/invtro.exe" "$exe"; then fail "zip" "another invtro.exe"
elif ! grep -q -- '--record' "$work/unzipped/$top/README.txt"; then fail "zip" "README.txt has no options"
else pass "zip: $(basename "$zip_file"), $(du -k "$zip_file" | cut -f1) KiB"; fi

echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
