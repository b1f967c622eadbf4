#!/usr/bin/env bash
# Builds the DOS program from the show's own sources and src/hosts/dos/:
#   OUT/INVTRO.COM   the program
#   OUT/INVTEST.COM  the same with the test probe (src/hosts/dos/probe_test.cpp),
#                    without SETUP's screen and the Gravis UltraSound
#   OUT/INVGUS.COM   the probe with the UltraSound alone (no Sound Blaster, no
#                    mixer), without SETUP's screen
#   OUT/INVSETUP.COM the probe with SETUP's screen alone, without the cards
# (the program's one 64 KB segment holds the probe beside only some of them)
#   OUT/invtro-VERSION-dos.zip  the release (tools/dos/make_zip.py)
# usage: tools/dos/build.sh NATIVE_BUILD_DIR OUT_DIR
# The data blocks come from the native build (datac's generated source), and
# so do the content folder and the party's facts for the zip (party.env).
# g++ makes 16-bit code for a 386 (-m16 -march=i386); GNU ld places it at
# 100h (com.ld) and objcopy writes the flat .COM.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
data="$native/src/data/data_blocks.cpp"
[ -f "$data" ] || { echo "dos build: $data is missing (build the native program first)" >&2; exit 1; }

flags=(
  # -O2 rather than -Os: a sixth less work a frame for 3% more bytes.
  -std=c++20 -m16 -march=i386 -ffreestanding -O2
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics
  -fno-pic -fno-pie -fno-stack-protector -fno-use-cxa-atexit
  # Block moves go to runtime.cpp's 32-bit-addressed memcpy and memset.
  -mstringop-strategy=libcall
  -mpreferred-stack-boundary=2 -mregparm=3 -ffunction-sections -fdata-sections
  -Wall -Wextra -Werror
  -I"$root/tools/show_check" -I"$root/src"
)
show_sources=(
  src/flow/driver.cpp src/flow/navigator.cpp
  src/landscape/landscape_tables.cpp src/landscape/landscape_renderer.cpp
  src/text/font.cpp src/text/page_text.cpp src/text/title_picture.cpp
  src/platform/keyboard.cpp src/platform/dos_file.cpp src/platform/door.cpp
)
host_sources=(
  src/hosts/dos/main.cpp src/hosts/dos/dos_host.cpp src/hosts/dos/dos_pc.cpp
  src/hosts/dos/dos_calls.cpp src/hosts/dos/dos_heap.cpp src/hosts/dos/runtime.cpp
  src/hosts/dos/dos_music.cpp
  src/hosts/dos/sound_hardware.cpp src/hosts/dos/kit_line.cpp src/hosts/dos/sound_settings.cpp
  src/kit/s3m/s3m_module.cpp src/kit/s3m/s3m_player.cpp
)
# Each program's own choice of these.
parts=(src/hosts/dos/probe_none.cpp src/hosts/dos/probe_test.cpp src/hosts/dos/ultrasound.cpp
       src/hosts/dos/ultrasound_none.cpp src/hosts/dos/setup_none.cpp src/hosts/dos/blaster_setup.cpp
       src/hosts/dos/sound_blaster.cpp src/hosts/dos/blaster_none.cpp
       src/hosts/dos/dos_music_mix.cpp src/hosts/dos/dos_music_silent.cpp)

obj="$out/obj"
mkdir -p "$obj"
compile() {  # compile SOURCE OBJECT
  local extra=()
  # The loader, SETUP, the DOS calls, the title picture, the cards' set-up
  # and the test probe work outside the frames: their bytes matter more than
  # their speed in the program's one 64 KB segment. So does the player's at
  # -Os: its mixing loops come out the same, its effects 2.6 KB smaller.
  case "$1" in
    */s3m_module.cpp | */probe_test.cpp | */blaster_setup.cpp | */dos_host.cpp | */dos_calls.cpp | \
      */main.cpp | */title_picture.cpp | */navigator.cpp | */ultrasound.cpp | \
      */sound_hardware.cpp | */kit_line.cpp | */sound_settings.cpp | */setup_none.cpp | */ultrasound_none.cpp | */blaster_none.cpp | */dos_music_silent.cpp | */dos_music_mix.cpp | */sound_blaster.cpp | */dos_music.cpp | */s3m_player.cpp) extra=(-Os) ;;
  esac
  g++ "${flags[@]}" "${extra[@]}" -c "$1" -o "$2"
}
objects=()
for s in "${show_sources[@]}" "${host_sources[@]}" "${parts[@]}"; do
  o="$obj/$(echo "$s" | tr / _).o"
  compile "$root/$s" "$o" &
  objects+=("$o")
done
compile "$data" "$obj/data_blocks.o" &
for s in start flat irq; do
  g++ -m16 -march=i386 -c "$root/src/hosts/dos/$s.S" -o "$obj/$s.o" &
done
wait_all() { local rc=0; for j in $(jobs -p); do wait "$j" || rc=1; done; return $rc; }
wait_all

link() {  # link NAME PART...
  local name=$1 list=()
  shift
  for s in "${show_sources[@]}" "${host_sources[@]}" "${@/#/src/hosts/dos/}"; do
    list+=("$obj/$(echo "$s" | tr / _).o")
  done
  ld -m elf_i386 --no-warn-rwx-segments -T "$root/src/hosts/dos/com.ld" --gc-sections -o "$obj/$name.elf" \
    "$obj/start.o" "$obj/flat.o" "$obj/irq.o" "${list[@]}" "$obj/data_blocks.o"
  objcopy -O binary "$obj/$name.elf" "$out/$name.COM"
  local size end
  size=$(stat -c %s "$out/$name.COM")
  # Code, data, .bss and the stack share one 64 KB segment: .bss must end
  # well below the stack's top at FFFCh.
  end=$(nm "$obj/$name.elf" | awk '$3 == "_end" { print $1 }')
  if [ $((16#$end)) -gt $((0xF000)) ]; then
    echo "dos build: $name's data ends at ${end}h, too close to the stack" >&2
    exit 1
  fi
  echo "$name.COM: $size bytes, .bss ends at ${end}h"
}
link INVTRO probe_none.cpp ultrasound.cpp blaster_setup.cpp sound_blaster.cpp dos_music_mix.cpp
link INVTEST probe_test.cpp ultrasound_none.cpp setup_none.cpp sound_blaster.cpp dos_music_mix.cpp
link INVGUS probe_test.cpp ultrasound.cpp setup_none.cpp blaster_none.cpp dos_music_silent.cpp
link INVSETUP probe_test.cpp ultrasound_none.cpp blaster_setup.cpp blaster_none.cpp \
  dos_music_silent.cpp
version=$(sed -n 's/^project(invtro VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
# shellcheck source=/dev/null
. "$native/party.env"
export PARTY_NAME PARTY_YEAR PARTY_DATES PARTY_PLACE PARTY_WEB PARTY_DESCRIPTION PARTY_CONTACT
python3 -B "$root/tools/dos/make_zip.py" "$out" "$PARTY_CONTENT" "$version"
