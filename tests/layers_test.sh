#!/usr/bin/env bash
# The rooms' order, checked on every #include "..." under src/: a room may
# include itself and the rooms src/rooms.txt lists for it, nothing else; a
# file belongs to the deepest room its folder is in. Every folder holding
# code is a room of the table. SDL's headers appear only in hosts/sdl/ and
# hosts/audio/.
set -u
cd "$(dirname "$0")/.."

declare -A reaches
while read -r room libraries rest; do
  case "$room" in '' | '#'*) continue ;; esac
  reaches[$room]=" $room $rest "
done < src/rooms.txt

room_of() {  # room_of PATH-UNDER-SRC: the deepest room holding it, or nothing
  local dir
  dir=$(dirname "$1")
  while [ "$dir" != "." ]; do
    if [ -n "${reaches[$dir]+set}" ]; then
      echo "$dir"
      return
    fi
    dir=$(dirname "$dir")
  done
}

failures=0
while IFS= read -r file; do
  rel=${file#src/}
  room=$(room_of "$rel")
  if [ -z "$room" ] || [ "$room" != "$(dirname "$rel")" ]; then
    echo "$file: its folder is not a room of src/rooms.txt"
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r included; do
    target=$(room_of "$included")
    case "${reaches[$room]}" in
      *" $target "*) ;;
      *) echo "$file includes $included: $room may not reach ${target:-that folder}"
         failures=$((failures + 1)) ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\/[^"]*\)".*/\1/p' "$file")
  case "$room" in
    hosts/sdl|hosts/audio) ;;
    *) if grep -qE '^#include <SDL' "$file"; then
         echo "$file includes SDL: only hosts/sdl/ and hosts/audio/ may"
         failures=$((failures + 1))
       fi ;;
  esac
done < <(find src \( -name '*.cpp' -o -name '*.hpp' -o -name '*.inl' \) | sort)

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures include(s) out of place"
  exit 1
fi
echo "layers: every include stays in its room's order"
