#!/bin/bash
# End-to-end: Lanternarium on a real X server (Xvfb, 800x480, the device's screen) opens a
# presentation and shows its first slide. The screen is dumped with xwd until the slide shows inside
# the slide view's background bands; it is cut out and compared with LibreOffice's rendering of
# slide 1 at that size (PDF, then pdftoppm; cached by the document's checksum and the size). Then
# every window is asked to close (WM_DELETE_WINDOW), and the program must end with status 0 and
# leave its working folder empty.
#   screenshot-test.sh <lanternarium> <open probe> <icon folder> <scratch folder> <oracle cache> <document>
# Exit status 77 (skipped) when Xvfb, xwd, LibreOffice, pdftoppm or the document is missing, or while
# the engine does not open presentations yet.
set -euo pipefail
program=$1
probe=$2
scratch=$4
cache=$5
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../../../testsupport

source "$support/xvfb-session.sh"
source "$support/program-session.sh"
needs_tools Xvfb xwd soffice pdftoppm
program_session "$scratch" "" "$3" "$6"
probe_status=0
"$probe" "$scratch/working" "$document" || probe_status=$?
if [ "$probe_status" -eq 77 ]; then
  echo "skipped: the engine does not draw this presentation's slides yet"
  exit 77
fi
find "$scratch/working" -mindepth 1 -delete
start_xvfb "$scratch"
display=$DISPLAY

: > "$scratch/program.log"
QT_QPA_PLATFORM=xcb "$program" "$document" >> "$scratch/program.log" 2>&1 &
program_pid=$!

shown=1
for _ in $(seq 60); do
  sleep 1
  kill -0 "$program_pid" 2>/dev/null || break
  xwd -root -display "$display" -out "$scratch/screen.xwd"
  shown=0
  /usr/bin/python3 "$here/slide-check.py" "$scratch/screen.xwd" "$document" "$cache" || shown=$?
  [ "$shown" -eq 0 ] && break
  [ "$shown" -eq 2 ] && break
done
if [ "$shown" -ne 0 ]; then
  echo "the first slide did not show as LibreOffice renders it"
  tail -n 30 "$scratch/program.log"
  exit 1
fi

close_program "$display"
left=$(find "$scratch/working" -type f | wc -l)
echo "program ended with $status; $left files left in the working folder"
[ "$status" -eq 0 ]
[ "$left" -eq 0 ]
