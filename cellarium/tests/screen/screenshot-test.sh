#!/bin/bash
# End-to-end: Cellarium on a real X server (Xvfb, 800x480, the device's screen) opens a workbook of the
# corpus and shows its first sheet. The screen is dumped with xwd until the engine's tiles show white
# cells, grey grid lines and dark text where python3-xlrd reports text; then every window is asked to
# close (WM_DELETE_WINDOW), and the program must end with status 0 and leave its working folder empty.
#   screenshot-test.sh <cellarium> <overlay folder> <icon folder> <scratch folder> <workbook>
# Exit status 77 (skipped) when Xvfb, xwd or the workbook is missing.
set -euo pipefail
program=$1
scratch=$4
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../../testsupport/xvfb-session.sh"
source "$here/program-session.sh"
needs_tools Xvfb xwd
program_session "$scratch" "$2" "$3" "$5"
start_xvfb "$scratch"
display=$DISPLAY

QT_QPA_PLATFORM=xcb "$program" "$document" > "$scratch/program.log" 2>&1 &
program_pid=$!

shown=1
for _ in $(seq 60); do
  sleep 1
  kill -0 "$program_pid" 2>/dev/null || break
  xwd -root -display "$display" -out "$scratch/screen.xwd"
  shown=0
  /usr/bin/python3 "$here/sheet-check.py" "$scratch/screen.xwd" "$document" || shown=$?
  [ "$shown" -eq 0 ] && break
  [ "$shown" -eq 2 ] && break
done
if [ "$shown" -ne 0 ]; then
  echo "the sheet did not show"
  tail -n 30 "$scratch/program.log"
  exit 1
fi

/usr/bin/python3 "$here/close-windows.py" "$display"
status=0
for _ in $(seq 300); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$program_pid" || status=$?
program_pid=
left=$(find "$scratch/working" -mindepth 2 | wc -l)
echo "program ended with $status; $left files left in the working folder"
[ "$status" -eq 0 ]
[ "$left" -eq 0 ]
