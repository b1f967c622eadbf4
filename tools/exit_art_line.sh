#!/usr/bin/env bash
# The line of a content folder's exit screen that shows a run reached its
# end: the one with the most letters and digits, without the spaces around
# it (as tests/app/goldens.cpp's ExitArtLine picks it).
#
#   tools/exit_art_line.sh DIR
set -euo pipefail
awk '{ sub(/\r$/, ""); t = $0; sub(/^ +/, "", t); sub(/ +$/, "", t)
       n = gsub(/[A-Za-z0-9]/, "&", t); if (n > best) { best = n; line = t } }
     END { print line }' "${1:?usage: tools/exit_art_line.sh DIR}/exit_art.txt"
