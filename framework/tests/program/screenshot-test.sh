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

for tool in Xvfb xwd xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (package xvfb, x11-apps or x11-utils)"
    exit 77
  fi
done

rm -rf "$scratch"
mkdir -p "$scratch/home/.config" "$scratch/runtime" "$scratch/docs"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_RUNTIME_DIR=$scratch/runtime
export OFFICINA_ICON_DIR=$icons LC_ALL=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS
head -c 3000 /dev/zero > "$scratch/docs/Budget.xls"

# The recent document: one run that opens it, off screen.
QT_QPA_PLATFORM=offscreen "$program" --quit-when-opened --quit-after=20000 "$scratch/docs/Budget.xls" \
  > "$scratch/first-run.log" 2>&1

server_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the descriptor it is given.
exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 800x480x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
server_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
display=:$(head -n1 "$scratch/display")
export DISPLAY=$display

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
