#!/usr/bin/env bash
# Builds the DOS program from the show's own sources and src/hosts/dos/:
#   OUT/INVTRO.COM   the program
#   OUT/INVTEST.COM  the same with the test probe (src/hosts/dos/probe_test.cpp)
#   OUT/invtro-VERSION-dos.zip  the release (tools/dos/make_zip.py)
# usage: tools/dos/build.sh NATIVE_BUILD_DIR OUT_DIR
# The data blocks come from the native build (datac's generated source).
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
  -std=c++20 -m32 -march=i386 -ffreestanding -O2
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics
  -fno-pic -fno-pie -fno-stack-protector -fno-use-cxa-atexit
  -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror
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
  src/hosts/dos/extender.cpp src/hosts/dos/extended_memory.cpp
  src/hosts/dos/sound_blaster.cpp src/hosts/dos/sound_setup.cpp src/hosts/dos/dos_music.cpp
  src/kit/s3m/s3m_module.cpp src/kit/s3m/s3m_player.cpp
)

obj="$out/obj"
mkdir -p "$obj"
compile() {  # compile SOURCE OBJECT
  local extra=()
  # The loader, SETUP, the DOS calls and the test probe work outside the
  # frames: their bytes matter more than their speed.
  case "$1" in
    */s3m_module.cpp | */probe_test.cpp | */sound_setup.cpp | */dos_host.cpp | */dos_calls.cpp | \
      */main.cpp) extra=(-Os) ;;
  esac
  g++ "${flags[@]}" "${extra[@]}" -c "$1" -o "$2"
}
objects=()
for s in "${show_sources[@]}" "${host_sources[@]}" src/hosts/dos/probe_none.cpp \
         src/hosts/dos/probe_test.cpp; do
  o="$obj/$(echo "$s" | tr / _).o"
  compile "$root/$s" "$o" &
  objects+=("$o")
done
compile "$data" "$obj/data_blocks.o" &
g++ -m32 -march=i386 -c "$root/src/hosts/dos/extender.S" -o "$obj/extender.o" &
wait_all() { local rc=0; for j in $(jobs -p); do wait "$j" || rc=1; done; return $rc; }
wait_all

link() {  # link NAME PROBE
  local name=$1 probe=$2 list=()
  for s in "${show_sources[@]}" "${host_sources[@]}" "src/hosts/dos/$probe.cpp"; do
    list+=("$obj/$(echo "$s" | tr / _).o")
  done
  ld -m elf_i386 --no-warn-rwx-segments -T "$root/src/hosts/dos/exe.ld" --gc-sections -o "$obj/$name.elf" \
    "$obj/extender.o" "${list[@]}" "$obj/data_blocks.o" $(g++ -m32 -print-libgcc-file-name)
  objcopy -O binary "$obj/$name.elf" "$out/$name.EXE"
  local size end
  size=$(stat -c %s "$out/$name.EXE")
  end=$(nm "$obj/$name.elf" | awk '$3 == "_end" { print $1 }')
  echo "$name.EXE: $size bytes, .bss ends at ${end}h"
}
link INVTRO probe_none
link INVTEST probe_test
version=$(sed -n 's/^project(invtro VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
python3 -B "$root/tools/dos/make_zip.py" "$out" "$root/assets" "$version"
