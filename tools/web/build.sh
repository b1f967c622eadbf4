#!/usr/bin/env bash
# Builds the show for a browser: one static folder (index.html, invtro.js,
# invtro.wasm, invtro.data, the poster and the icons, the web app manifest
# and the service worker, and a gzip and a brotli copy of each file that
# compresses) that any static web server can host.
#
#   tools/web/build.sh [OUTPUT_DIR]     default: build-web/site
#
# INVTRO_CONTENT names the content folder (content/ by default): its texts
# in the program, its picture and module in invtro.data, its facts in the
# page's words.
#
# Installs what is missing from Debian's packages (emscripten, cmake, ninja,
# dpkg-dev, ffmpeg for the pictures, g++ and libpng for the icons), as
# tools/dev.sh does, and prints a line for each step; the last one gives the
# files' sizes. INVTRO_JOBS limits the parallel jobs (default: every core). Emscripten's own
# ports cannot be downloaded here, so SDL2 (for WebAudio) and libopenmpt are
# built for WebAssembly from their Debian source packages, once, into a cache
# outside the repository keyed by their versions and emscripten's:
#   ${INVTRO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/invtro/web-deps}
# The source packages come through a private apt configuration (its own
# sources list with the deb-src entry, lists and cache in a temp folder), so
# the system's apt configuration is never touched.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir="$root/build-web"
site=${1:-$build_dir/site}
content=$(cd "${INVTRO_CONTENT:-$root/content}" && pwd)
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${INVTRO_WEB_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/invtro/web-deps}
jobs=${INVTRO_JOBS:-$(nproc)}

step() { echo "== $*"; }

# --- What is missing, from Debian ----------------------------------------------
packages=(emscripten nodejs cmake ninja-build make dpkg-dev ffmpeg g++ pkg-config libpng-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
for tool in emcc emcmake emconfigure emmake node cmake ninja make dpkg-source apt-get ffmpeg c++ pkg-config; do
  command -v "$tool" >/dev/null || { echo "tools/web/build.sh: '$tool' is still missing" >&2; exit 1; }
done

# Emscripten's JavaScript passes need Debian's node modules (node-acorn), which
# a node from outside Debian does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

em_version=$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')
[ -n "$em_version" ] || em_version=unknown

. "$root/tools/debian_source.sh"

# The versions key the cache. Without network the versions of the last
# successful build are reused.
versions_file="$cache/versions"
if [ -f "$versions_file" ] && [ -z "${INVTRO_WEB_REFRESH:-}" ]; then
  . "$versions_file"
else
  private_apt
  sdl_version=$(source_version libsdl2)
  openmpt_version=$(source_version libopenmpt)
  mkdir -p "$cache"
  printf 'sdl_version=%q\nopenmpt_version=%q\n' "$sdl_version" "$openmpt_version" >"$versions_file"
fi
# Bump the recipe when the options below change, so the cache is rebuilt.
recipe=2
prefix="$cache/r${recipe}_sdl2-${sdl_version}_openmpt-${openmpt_version}_emscripten-${em_version}"

# --- SDL2: only its audio (WebAudio), so nothing else is built; no threads --
if [ ! -f "$prefix/.sdl2-done" ]; then
  step "Building SDL2 $sdl_version for WebAssembly (once)"
  private_apt
  work=$(mktemp -d "$cache/sdl2-work.XXXXXX")
  step "SDL2: fetching its source package"
  src=$(fetch_source libsdl2 "$work")
  step "SDL2: configuring"
  emcmake cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_VIDEO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF \
    -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
    -DSDL_MISC=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
  step "SDL2: compiling"
  cmake --build "$work/build" -j "$jobs" >/dev/null
  step "SDL2: installing into the cache"
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
  touch "$prefix/.sdl2-done"
fi

# --- libopenmpt: S3M needs none of the optional decoders ---------------------
if [ ! -f "$prefix/.openmpt-done" ]; then
  step "Building libopenmpt $openmpt_version for WebAssembly (once)"
  private_apt
  work=$(mktemp -d "$cache/openmpt-work.XXXXXX")
  step "libopenmpt: fetching its source package"
  src=$(fetch_source libopenmpt "$work")
  step "libopenmpt: configuring (about two minutes)"
  mkdir -p "$work/build"
  (cd "$work/build" &&
     emconfigure "$src/configure" --host=wasm32-unknown-none --prefix="$prefix" \
       --enable-static --disable-shared --disable-openmpt123 --disable-examples --disable-tests \
       --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
       --without-vorbisfile --without-portaudio --without-portaudiocpp --without-pulseaudio \
       --without-sdl2 --without-sndfile --without-flac \
       CXXFLAGS="-O2 -fexceptions" CFLAGS="-O2" LDFLAGS="-fexceptions" \
       >"$work/configure.log" 2>&1) || { cat "$work/configure.log"; exit 1; }
  step "libopenmpt: compiling"
  emmake make -C "$work/build" -j "$jobs" >/dev/null
  step "libopenmpt: installing into the cache"
  emmake make -C "$work/build" install >/dev/null
  rm -rf "$work"
  touch "$prefix/.openmpt-done"
fi

# --- The show ----------------------------------------------------------------
step "Configuring the show for the web"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""
emcmake cmake -S "$root" -B "$build_dir/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
  -DINVTRO_TESTS=OFF -DINVTRO_BENCH=OFF -DINVTRO_CONTENT="$content" >/dev/null
step "Building the show for the web"
cmake --build "$build_dir/cmake" -j "$jobs" --target invtro_web

step "Copying the site"
mkdir -p "$site/icons"
rm -f "$site"/*.gz "$site"/*.br  # a copy of an older file must not be served
for file in index.html manifest.webmanifest sw.js invtro.js invtro.wasm invtro.data; do
  cp "$build_dir/cmake/web/$file" "$site/$file"
done
# The pictures from the title picture in the colours the show gives it (the
# file's 8-bit palette through the DAC's 6 bits and back; to RGB before
# scaling, as swscale's own palette path shifts colours): the poster the page
# shows while it loads, at the picture's own size, and the link preview's at
# 4:3.
step "Making the poster (poster.png) and the link preview (preview.png) from the title picture"
widen='bitand(val\,252)+floor(val/64)'
for picture in "poster.png 320:200" "preview.png 1200:900"; do
  set -- $picture
  ffmpeg -v error -y -i "$content/vesk!low.pcx" \
    -vf "format=rgb24,lutrgb=r='$widen':g='$widen':b='$widen',scale=$2:flags=neighbor" \
    -frames:v 1 "$site/$1"
done
# The program's own icons (tools/iconmake), for the tab and a home screen.
step "Making the icons"
c++ -std=c++20 -O2 -I"$root/tools" "$root/tools/iconmake/main.cpp" "$root/tools/iconmake/icon.cpp" \
  $(env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH pkg-config --cflags --libs libpng) -o "$build_dir/invtro_iconmake"
rm -rf "$build_dir/icons"
"$build_dir/invtro_iconmake" "$content/vesk!low.pcx" "$build_dir/icons" 32 180 192 512
for size in 32 180 192 512; do
  cp "$build_dir/icons/${size}x$size/apps/invtro.png" "$site/icons/invtro-$size.png"
done
node "$root/tools/web/finish_site.js" "$site"
