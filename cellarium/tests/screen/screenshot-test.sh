#!/bin/bash
# End-to-end: Cellarium on a real X server (Xvfb, 800x480, the device's screen) opens a workbook of the
# corpus and shows its first sheet. The screen is dumped with xwd until the engine's tiles show white
# cells, grey grid lines and dark text where python3-xlrd reports text. Then the save-popup probe
# (SavePopupProbe.h) opens the save popup: it must open against the Save button, and the sheet view
# must fill its window (probe-check.py). Then every window is asked to close (WM_DELETE_WINDOW), and
# the program must end with status 0 and leave its working folder empty.
#   screenshot-test.sh <cellarium> <overlay folder> <icon folder> <scratch folder> <workbook>
# Exit status 77 (skipped) when Xvfb, xwd or the workbook is missing.
set -euo pipefail
program=$1
scratch=$4
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../../testsupport/xvfb-session.sh"
source "$here/../../../testsupport/program-session.sh"
needs_tools Xvfb xwd
program_session "$scratch" "$2" "$3" "$5"
start_xvfb "$scratch"
display=$DISPLAY

trigger=$scratch/open-save-popup
QT_QPA_PLATFORM=xcb OFFICINA_SAVE_POPUP_PROBE=$trigger "$program" "$document" > "$scratch/program.log" 2>&1 &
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

# Once the screen is still, the popup: a dump before it and one while it is open.
for _ in $(seq 20); do
  sleep 0.5
  xwd -root -display "$display" -out "$scratch/still.xwd"
  cmp -s "$scratch/screen.xwd" "$scratch/still.xwd" && break
  mv "$scratch/still.xwd" "$scratch/screen.xwd"
done
touch "$trigger"
wait_for_line() {
  for _ in $(seq 100); do
    grep -q "^$1\$" "$scratch/program.log" && return 0
    sleep 0.2
  done
  echo "the program never said \"$1\""
  tail -n 30 "$scratch/program.log"
  exit 1
}
wait_for_line "save popup open"
sleep 1
xwd -root -display "$display" -out "$scratch/popup.xwd"
if ! /usr/bin/python3 "$here/probe-check.py" "$scratch/screen.xwd" "$scratch/popup.xwd" "$scratch/program.log"; then
  tail -n 30 "$scratch/program.log"
  exit 1
fi
wait_for_line "save popup closed"

close_program "$display"
left=$(find "$scratch/working" -mindepth 2 | wc -l)
echo "program ended with $status; $left files left in the working folder"
[ "$status" -eq 0 ]
[ "$left" -eq 0 ]
