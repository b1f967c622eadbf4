#!/usr/bin/env bash
# Builds the libraries the Windows program links statically, from their Debian
# source packages, with mingw-w64 (posix threads), once, into a cache outside
# the repository keyed by their versions and the compiler's:
#   ${INVTRO_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invtro/win64-deps}
# Prints the prefix as its last line. One line of progress per library built.
#
# zlib and libpng (PNG), SDL2 (window, sound), libopenmpt (the kit, without
# any codec library) and the LGPL part of FFmpeg with only what the recorder
# uses: FFV1 + FLAC in Matroska, MPEG-4 part 2 + AAC in MP4.
#
# The source packages come through a private apt configuration (its own
# sources list with the deb-src entry, lists and cache in a temp folder), as
# the browser build does; the system's apt configuration is never touched.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${INVTRO_WIN_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/invtro/win64-deps}
jobs=$(nproc)
triple=x86_64-w64-mingw32

for tool in $triple-gcc-posix $triple-g++-posix $triple-strip cmake ninja make dpkg-source apt-get; do
  command -v "$tool" >/dev/null || {
    echo "tools/windows/build-deps.sh: '$tool' is missing (tools/dev.sh installs it)" >&2
    exit 1
  }
done
gcc_version=$($triple-gcc-posix -dumpfullversion)

. "$root/tools/debian_source.sh"

# The versions key the cache. Without network the versions of the last
# successful build are reused.
versions_file="$cache/versions"
if [ -f "$versions_file" ] && [ -z "${INVTRO_WIN_REFRESH:-}" ]; then
  . "$versions_file"
else
  private_apt
  zlib_version=$(source_version zlib)
  png_version=$(source_version libpng1.6)
  sdl_version=$(source_version libsdl2)
  openmpt_version=$(source_version libopenmpt)
  ffmpeg_version=$(source_version ffmpeg)
  mkdir -p "$cache"
  printf 'zlib_version=%q\npng_version=%q\nsdl_version=%q\nopenmpt_version=%q\nffmpeg_version=%q\n' \
    "$zlib_version" "$png_version" "$sdl_version" "$openmpt_version" "$ffmpeg_version" \
    >"$versions_file"
fi
# Bump the recipe when the options below change, so the cache is rebuilt.
recipe=2
key="r${recipe}_gcc-${gcc_version}_zlib-${zlib_version}_png-${png_version}_sdl2-${sdl_version}"
key+="_openmpt-${openmpt_version}_ffmpeg-${ffmpeg_version}"
prefix="$cache/${key//[:~+]/_}"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# Each function and object in a section of its own, so that the program's
# link keeps only what it calls (-Wl,--gc-sections).
sections="-ffunction-sections -fdata-sections"
cross_env=(CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-ar RANLIB=$triple-ranlib
           STRIP=$triple-strip PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=)

# begin NAME VERSION: announces one library and makes its work folder
begin() {
  printf '== %s %s for Windows x64 (once) ...' "$1" "$2" >&2
  work=$(mktemp -d "$cache/$1-work.XXXXXX")
  started=$SECONDS
}
licence() {  # licence NAME FILES...: what the zip ships for one library
  local name=$1; shift
  mkdir -p "$prefix/licences"
  cat "$@" >"$prefix/licences/$name.txt"
}
finish() {  # finish NAME
  rm -rf "$work"
  touch "$prefix/.$1-done"
  echo " $((SECONDS - started)) s" >&2
}
quiet() {  # quiet LOG COMMAND...: the log only when the command fails
  local log=$1; shift
  "$@" >"$log" 2>&1 || { echo " failed:" >&2; tail -n 40 "$log" >&2; exit 1; }
}

# --- zlib: its static library only (the Debian tarball has no win32/ folder)
if [ ! -f "$prefix/.zlib-done" ]; then
  begin zlib "$zlib_version"
  private_apt
  src=$(fetch_source zlib "$work")
  objects=()
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    $triple-gcc-posix -O2 $sections -c "$src/$c.c" -o "$work/$c.o" &
    objects+=("$work/$c.o")
  done
  wait
  rm -f "$prefix/lib/libz.a"
  $triple-ar rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  licence zlib "$src/debian/copyright"
  upstream=${zlib_version#*:}; upstream=${upstream%%-*}; upstream=${upstream%%.dfsg*}
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: zlib\nDescription: zlib compression library\nVersion: %s\nLibs: -L${libdir} -lz\nCflags: -I${includedir}\n' \
    "$prefix" "$upstream" >"$prefix/lib/pkgconfig/zlib.pc"
  finish zlib
fi

# --- libpng ------------------------------------------------------------------
if [ ! -f "$prefix/.png-done" ]; then
  begin libpng "$png_version"
  private_apt
  src=$(fetch_source libpng1.6 "$work")
  mkdir -p "$work/build"
  (cd "$work/build" &&
     quiet "$work/configure.log" env "${cross_env[@]}" "$src/configure" --host=$triple \
       --prefix="$prefix" --enable-static --disable-shared --disable-tests --disable-tools \
       CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" CFLAGS="-O2 $sections")
  quiet "$work/make.log" make -C "$work/build" -j "$jobs" install
  licence libpng "$src/LICENSE"
  finish png
fi

# --- SDL2: its CMake package (sdl2.pc would force a windowed-only link); the
#     window, its events and the sound, no joysticks or other devices -------
if [ ! -f "$prefix/.sdl2-done" ]; then
  begin SDL2 "$sdl_version"
  private_apt
  src=$(fetch_source libsdl2 "$work")
  quiet "$work/configure.log" cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$sections" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF
  quiet "$work/build.log" cmake --build "$work/build" -j "$jobs"
  quiet "$work/install.log" cmake --install "$work/build"
  licence SDL2 "$src/LICENSE.txt"
  finish sdl2
fi

# --- libopenmpt: S3M needs none of the codec libraries; no debug info, and
#     small (-Os): it is the largest part of the program and far from busy ---
if [ ! -f "$prefix/.openmpt-done" ]; then
  begin libopenmpt "$openmpt_version"
  private_apt
  src=$(fetch_source libopenmpt "$work")
  mkdir -p "$work/build"
  (cd "$work/build" &&
     quiet "$work/configure.log" env "${cross_env[@]}" "$src/configure" --host=$triple \
       --prefix="$prefix" --enable-static --disable-shared --disable-openmpt123 \
       --disable-examples --disable-tests --disable-doxygen-doc --without-zlib --without-mpg123 \
       --without-ogg --without-vorbis --without-vorbisfile --without-portaudio \
       --without-portaudiocpp --without-pulseaudio --without-sdl2 --without-sndfile --without-flac \
       CXXFLAGS="-Os $sections" CFLAGS="-Os $sections")
  quiet "$work/make.log" make -C "$work/build" -j "$jobs" install
  $triple-strip --strip-debug "$prefix/lib/libopenmpt.a"
  licence libopenmpt "$src/LICENSE"
  finish openmpt
fi

# --- FFmpeg: the LGPL part, only the recorder's encoders and muxers ----------
if [ ! -f "$prefix/.ffmpeg-done" ]; then
  begin FFmpeg "$ffmpeg_version"
  private_apt
  src=$(fetch_source ffmpeg "$work")
  mkdir -p "$work/build"
  (cd "$work/build" &&
     quiet "$work/configure.log" "$src/configure" --prefix="$prefix" \
       --enable-cross-compile --target-os=mingw32 --arch=x86_64 --cross-prefix=$triple- \
       --cc=$triple-gcc-posix --cxx=$triple-g++-posix --pkg-config=pkg-config \
       --enable-static --disable-shared --disable-programs --disable-doc --disable-debug \
       --disable-autodetect --disable-network --disable-everything --disable-x86asm \
       --disable-avdevice --disable-avfilter --disable-swscale --disable-swresample \
       --disable-postproc --enable-w32threads --extra-cflags="$sections" \
       --enable-encoder=ffv1,flac,mpeg4,aac --enable-muxer=matroska,mp4 --enable-protocol=file)
  quiet "$work/make.log" make -C "$work/build" -j "$jobs" install
  licence FFmpeg "$src/LICENSE.md" "$src/COPYING.LGPLv2.1"
  finish ffmpeg
fi

echo "$prefix"
