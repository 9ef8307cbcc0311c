#!/bin/bash
# The first-tile probe: Cellarium started offscreen on a corpus workbook with OFFICINA_FIRST_TILE_PROBE
# set reports "first tile shown <nanoseconds>" once its grid has painted a tile, at a moment after its
# start on the monotonic clock, and ends by itself with status 0 and an empty working folder.
#   first-tile-probe-test.sh <cellarium> <overlay folder> <icon folder> <scratch folder> <workbook>
# Exit status 77 (skipped) when the workbook is missing.
set -euo pipefail
program=$1
scratch=$4
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../../testsupport/xvfb-session.sh"
source "$here/../../../testsupport/program-session.sh"
program_session "$scratch" "$2" "$3" "$5"

started=$(/usr/bin/python3 -c 'import time; print(time.clock_gettime_ns(time.CLOCK_MONOTONIC))')
status=0
QT_QPA_PLATFORM=offscreen OFFICINA_FIRST_TILE_PROBE=1 timeout 240 "$program" "$document" \
  > "$scratch/program.log" 2>&1 || status=$?
shown=$(sed -n 's/^first tile shown \([0-9]*\)$/\1/p' "$scratch/program.log" | head -n 1)
left=$(find "$scratch/working" -mindepth 2 | wc -l)
echo "program ended with $status; first tile at ${shown:-never}; $left files left in the working folder"
if [ "$status" -ne 0 ] || [ -z "$shown" ]; then
  tail -n 30 "$scratch/program.log"
  exit 1
fi
[ "$shown" -gt "$started" ]
[ "$left" -eq 0 ]
