#!/bin/bash
# End-to-end: the framework's test program on a real X server. Starts Xvfb (800x480, the device's
# screen), shows the home window with one recent document, grabs the screen with xwd and checks that
# the picture is not blank and holds the document name's colour (0, 149, 204); checks the zoom-key
# window property with xprop, set and then cleared.
#   screenshot-test.sh <test program> <icon folder> <scratch folder>
# Exit status 77 (skipped) when Xvfb, xwd or xprop is missing.
set -euo pipefail
program=$1
icons=$2
scratch=$3
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../../testsupport/xvfb-session.sh"
needs_tools Xvfb xwd xprop
private_session "$scratch"
export OFFICINA_ICON_DIR=$icons
head -c 3000 /dev/zero > "$scratch/docs/Budget.xls"

# The recent document: one run that opens it, off screen.
QT_QPA_PLATFORM=offscreen "$program" --quit-when-opened --quit-after=20000 "$scratch/docs/Budget.xls" \
  > "$scratch/first-run.log" 2>&1

start_xvfb "$scratch"
display=$DISPLAY

coproc PROGRAM { QT_QPA_PLATFORM=xcb exec "$program" --zoom-keys 2> "$scratch/program.log"; }
program_pid=$PROGRAM_PID
read -r -t 60 word window <&"${PROGRAM[0]}"
[ "$word" = window ] || { echo "the program did not show its window"; cat "$scratch/program.log"; exit 1; }

sleep 2  # let the window map and paint
xwd -root -display "$display" -out "$scratch/screen.xwd"
/usr/bin/python3 "$here/xwd-check.py" "$scratch/screen.xwd" 0 149 204

property() { xprop -display "$display" -id "$window" _HILDON_ZOOM_KEY_ATOM; }
set_value=$(property)
echo "clear" >&"${PROGRAM[1]}"
read -r -t 30 answer <&"${PROGRAM[0]}"
cleared_value=$(property)
echo "quit" >&"${PROGRAM[1]}"
status=0
wait "$program_pid" || status=$?
program_pid=

echo "set: $set_value; cleared: $cleared_value; program ended with $status"
[ "$set_value" = "_HILDON_ZOOM_KEY_ATOM(INTEGER) = 1" ]
[ "$answer" = cleared ]
[ "$cleared_value" = "_HILDON_ZOOM_KEY_ATOM(INTEGER) = 0" ]
[ "$status" -eq 0 ]
