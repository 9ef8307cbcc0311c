#!/bin/bash
# End-to-end: Cellarium on a real X server (Xvfb, 800x480, the device's screen) opens a workbook of the
# corpus and shows its first sheet. The screen is dumped with xwd until the engine's tiles show white
# cells, grey grid lines and dark text where python3-xlrd reports text; then every window is asked to
# close (WM_DELETE_WINDOW), and the program must end with status 0 and leave its working folder empty.
#   screenshot-test.sh <cellarium> <overlay folder> <icon folder> <scratch folder> <workbook>
# Exit status 77 (skipped) when Xvfb, xwd or the workbook is missing.
set -euo pipefail
program=$1
overlays=$2
icons=$3
scratch=$4
workbook=$5
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xwd; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (package xvfb or x11-apps)"
    exit 77
  fi
done
if [ ! -f "$workbook" ]; then
  echo "skipped: $workbook is not there (the shared corpus is absent)"
  exit 77
fi

rm -rf "$scratch"
mkdir -p "$scratch/home/.config" "$scratch/runtime" "$scratch/docs" "$scratch/working"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_RUNTIME_DIR=$scratch/runtime
export OFFICINA_ICON_DIR=$icons OFFICINA_OVERLAY_DIR=$overlays OFFICINA_WORK_DIR=$scratch/working
export OFFICINA_DOCUMENTS_DIR=$scratch/docs LC_ALL=C.UTF-8
export OFFICINA_FONT_DIR=${OFFICINA_FONT_DIR:-/usr/share/fonts/truetype/liberation}
unset DBUS_SESSION_BUS_ADDRESS
document=$scratch/docs/$(basename "$workbook")
cp "$workbook" "$document"

server_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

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
