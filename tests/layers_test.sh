#!/usr/bin/env bash
# The rooms' order, checked on every #include "..." under src/: a room may
# include itself and the rooms listed for it here, nothing else. SDL's
# headers appear only in hosts/sdl/ and hosts/audio/.
set -u
cd "$(dirname "$0")/.."

allowed() {  # allowed ROOM: the rooms its files may include
  case "$1" in
    system) echo "system" ;;
    platform) echo "platform" ;;
    data) echo "data" ;;
    text) echo "text platform data" ;;
    landscape) echo "landscape platform" ;;
    flow) echo "flow landscape text platform data" ;;
    kit/s3m) echo "kit/s3m" ;;
    kit/setup) echo "kit/setup system platform" ;;
    kit) echo "kit kit/setup kit/s3m system platform" ;;
    hosts/common) echo "hosts/common kit kit/setup system platform" ;;
    hosts/display) echo "hosts/display platform data" ;;
    hosts/audio) echo "hosts/audio kit platform" ;;
    hosts/capture) echo "hosts/capture hosts/display hosts/common kit system platform" ;;
    hosts/headless) echo "hosts/headless hosts/capture hosts/display hosts/common kit kit/setup system platform" ;;
    hosts/sdl) echo "hosts/sdl hosts/audio hosts/capture hosts/display hosts/common kit kit/setup system platform" ;;
    hosts/web) echo "hosts/web hosts/audio hosts/display hosts/common kit kit/setup system platform" ;;
    hosts/dos) echo "hosts/dos kit/s3m flow landscape text platform data" ;;
    app) echo "app hosts/sdl hosts/web hosts/headless hosts/audio hosts/capture hosts/display hosts/common kit kit/setup kit/s3m system flow landscape text platform data" ;;
    *) echo "" ;;
  esac
}

room_of() {  # room_of PATH-UNDER-SRC
  case "$1" in
    hosts/*|kit/s3m/*|kit/setup/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "$1" | cut -d/ -f1 ;;
  esac
}

failures=0
while IFS= read -r file; do
  rel=${file#src/}
  room=$(room_of "$rel")
  rooms=" $(allowed "$room") "
  while IFS= read -r included; do
    target=$(room_of "$included")
    case "$rooms" in
      *" $target "*) ;;
      *) echo "$file includes $included: $room may not reach $target"; failures=$((failures + 1)) ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\/[^"]*\)".*/\1/p' "$file")
  case "$room" in
    hosts/sdl|hosts/audio) ;;
    *) if grep -qE '^#include <SDL' "$file"; then
         echo "$file includes SDL: only hosts/sdl/ and hosts/audio/ may"
         failures=$((failures + 1))
       fi ;;
  esac
done < <(find src -name '*.cpp' -o -name '*.hpp' | sort)

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures include(s) out of place"
  exit 1
fi
echo "layers: every include stays in its room's order"
