#!/usr/bin/env bash
# The project's one set-up script: installs what is missing (Debian packages),
# builds, and then runs the show or every test.
#
#   tools/dev.sh show [ARGS...]   build and run the show (ARGS go to invtro)
#   tools/dev.sh test             build, then run the test suite twice: the
#                                 Release build and the AddressSanitizer +
#                                 UndefinedBehaviorSanitizer build
#   tools/dev.sh build            set up and build only
#
# The build also makes the DOS program, build/dos/INVTRO.EXE (src/hosts/dos/),
# and the test command runs it in DOSBox against the native program
# (tests/hosts/dos/), twice: on plain DOS and with the processor in V86 mode
# under DOSBox's VCPI server; INVTRO_DOS=0 leaves both out.
#
# The test command ends with the Windows program and its smoke suite under
# wine (tools/windows/: about 7 minutes from nothing on 2 cores, under a
# minute with the dependency cache; INVTRO_WINDOWS=0 leaves it out), the
# Debian package's test (tests/dist/, a few seconds; INVTRO_RELEASE=0 leaves
# it out) and the browser build and its test (tools/web/, tests/hosts/web/):
# about 7 minutes from nothing, under 2 with the dependency cache.
# INVTRO_WEB=0 leaves them out.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

packages=(
  build-essential cmake ninja-build pkg-config git g++-multilib
  libsdl2-dev libopenmpt-dev libpng-dev libncurses-dev
  libavformat-dev libavcodec-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev clang-format
  ffmpeg tmux xvfb xdotool
  xfonts-terminus
  fonts-dejavu-core  # the labels of ORGANISERS.md's pictures (tools/organiser_pictures.sh)
  g++-multilib dosbox python3
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

jobs=$(nproc)

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# --- The browser build and its test --------------------------------------------
# Emscripten and Chromium from Debian; playwright-core from npm (tests/web's lock
# file). The first run also builds SDL2 and libopenmpt for the web into a cache
# outside the tree (tools/web/build.sh).
web_packages=(emscripten chromium dpkg-dev)

web_test() {
  packages=("${web_packages[@]}")
  command -v npm >/dev/null || packages+=(nodejs npm)
  install_missing
  echo "== Browser build"
  tools/web/build.sh
  echo "== Browser test"
  (cd tests/hosts/web && npm ci --no-audit --no-fund --loglevel=error &&
     INVTRO_NATIVE="$root/build/invtro" node --test)
}

# --- The Debian package and its test ---------------------------------------------
# CPack's DEB (dpkg-shlibdeps from dpkg-dev), then the installed files checked
# by desktop-file-validate, appstreamcli, man and lintian (tests/dist/).
release_packages=(dpkg-dev lintian desktop-file-utils appstream man-db)

package_test() {
  packages=("${release_packages[@]}")
  install_missing
  echo "== Debian package"
  tests/dist/package_test.sh build
}
# -------------------------------------------------------------------------------

# --- The Windows program and its smoke suite under wine -------------------------
# mingw-w64 with posix threads, wine, and what the suite reads its results with.
# The first run also builds the libraries for Windows into a cache outside the
# tree (tools/windows/build-deps.sh).
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 dpkg-dev
                  python3 zip)

windows_test() {
  packages=("${windows_packages[@]}")
  install_missing
  echo "== Windows program under wine"
  tools/windows/test.sh "$root/build/invtro"
}
# -------------------------------------------------------------------------------

command=${1:-show}
[ $# -gt 0 ] && shift
install_missing
case "$command" in
  build)
    build build -DCMAKE_BUILD_TYPE=Release -DINVTRO_DOS="${INVTRO_DOS:-1}"
    ;;
  show)
    build build -DCMAKE_BUILD_TYPE=Release
    # The show reads its title picture and music from the current directory.
    cd content && exec ../build/invtro "$@"
    ;;
  test)
    echo "== Format (clang-format, the checked-in style)"
    git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror
    echo "format: 1 passed, 0 failed"
    # The Release build also compiles the show as the DOS build will
    # (invtro_show_strict: no exceptions, RTTI, iostreams, filesystem, threads).
    build build -DCMAKE_BUILD_TYPE=Release -DINVTRO_DOS="${INVTRO_DOS:-1}"
    build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINVTRO_SANITIZE=ON
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    echo "== Release build"
    ctest --test-dir build --output-on-failure -j "$jobs"
    if [ "${INVTRO_DOS:-1}" != 0 ]; then
      echo "== DOS program in DOSBox, plain DOS"
      python3 -B -m unittest -v tests/hosts/dos/dos_test.py
      echo "== DOS program in DOSBox, V86 mode under VCPI"
      INVTRO_DOS_V86="$root/build/dos/V86.COM" python3 -B -m unittest -v tests/hosts/dos/dos_test.py
    fi
    echo "== Sanitizer build"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0" \
      ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
    echo "== Fuzzing (${INVTRO_FUZZ_SECONDS:-60} s a target)"
    CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINVTRO_FUZZ=ON \
      -DINVTRO_TESTS=OFF
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
    mkdir -p "$corpus/title" "$corpus/s3m" "$corpus/generated"
    cp 'content/vesk!low.pcx' "$corpus/title/"
    cp content/WUXINV.S3M "$corpus/s3m/"
    build-fuzz/tests/fuzz/fuzz_title_picture -max_total_time="${INVTRO_FUZZ_SECONDS:-60}" \
      -max_len=131072 -print_final_stats=1 "$corpus/title" 2>&1 | tail -n 4
    build-fuzz/tests/fuzz/fuzz_s3m_check -max_total_time="${INVTRO_FUZZ_SECONDS:-60}" \
      -print_final_stats=1 "$corpus/s3m" 2>&1 | tail -n 4
    build-fuzz/tests/fuzz/fuzz_s3m_player -max_total_time="${INVTRO_FUZZ_SECONDS:-60}" \
      -print_final_stats=1 "$corpus/s3m" 2>&1 | tail -n 4
    # Modules made whole from each input: no files to start from.
    build-fuzz/tests/fuzz/fuzz_s3m_generated -max_total_time="${INVTRO_FUZZ_SECONDS:-60}" \
      -print_final_stats=1 "$corpus/generated" 2>&1 | tail -n 4
    echo "fuzzing: 4 passed, 0 failed"
    [ "${INVTRO_WINDOWS:-1}" = 0 ] || windows_test
    [ "${INVTRO_RELEASE:-1}" = 0 ] || package_test
    [ "${INVTRO_WEB:-1}" = 0 ] || web_test
    ;;
  *)
    echo "usage: tools/dev.sh show|test|build" >&2
    exit 2
    ;;
esac
