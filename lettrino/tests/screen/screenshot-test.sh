#!/bin/bash
# End-to-end: Lettrino on a real X server (Xvfb, 800x480, the device's screen) opens a word document
# and shows it laid out. The program logs the width it lays the document out to; LibreOffice lays
# the same document out at that width (lo_page.py, cached by the document's checksum and the
# width), and the screen is dumped with xwd until the view shows the same text bands as
# LibreOffice's page 1 (page-check.py). Then every window is asked to close (WM_DELETE_WINDOW), and
# the program must end with status 0 and leave its working folder empty.
#   screenshot-test.sh <lettrino> <icon folder> <scratch folder> <oracle cache folder> <document>
# Exit status 77 (skipped) when Xvfb, xwd, LibreOffice, pdftoppm or the document is missing.
set -euo pipefail
program=$1
scratch=$3
cache=$4
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../../../testsupport

source "$support/xvfb-session.sh"
source "$support/program-session.sh"
needs_tools Xvfb xwd soffice pdftoppm
program_session "$scratch" "" "$2" "$5"
start_xvfb "$scratch"
display=$DISPLAY

# The log exists before the program starts: the loop below may read it before the program opens it.
: > "$scratch/program.log"
QT_QPA_PLATFORM=xcb "$program" "$document" >> "$scratch/program.log" 2>&1 &
program_pid=$!

width=
for _ in $(seq 150); do
  width=$(sed -n 's/^Start word wrap pagination *[0-9]* *\([0-9]*\) .*/\1/p' "$scratch/program.log" | head -n1)
  [ -n "$width" ] && break
  sleep 0.2
done
if [ -z "$width" ]; then
  echo "the program never laid the document out"
  tail -n 30 "$scratch/program.log"
  exit 1
fi

mkdir -p "$cache"
page=$cache/$(sha1sum "$document" | cut -c1-16)-$width.ppm
if [ ! -f "$page" ]; then
  /usr/bin/python3 "$here/lo_page.py" "$document" "$width" "$page.part"
  mv "$page.part" "$page"
fi

shown=1
for _ in $(seq 60); do
  sleep 1
  kill -0 "$program_pid" 2>/dev/null || break
  # The document view's place on the screen, below the window's menu and toolbar.
  origin=$(sed -n 's/^Document view at \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$scratch/program.log" | tail -n1)
  [ -n "$origin" ] || continue
  xwd -root -display "$display" -out "$scratch/screen.xwd"
  shown=0
  # shellcheck disable=SC2086
  /usr/bin/python3 "$here/page-check.py" "$scratch/screen.xwd" "$page" "$width" $origin || shown=$?
  [ "$shown" -eq 0 ] && break
  [ "$shown" -eq 2 ] && break
done
if [ "$shown" -ne 0 ]; then
  echo "the document did not show as LibreOffice lays it out"
  tail -n 30 "$scratch/program.log"
  exit 1
fi

close_program "$display"
# The engine keeps its own (empty) folder inside the private one: files are what must not stay.
left=$(find "$scratch/working" -type f | wc -l)
echo "program ended with $status; $left files left in the working folder"
[ "$status" -eq 0 ]
[ "$left" -eq 0 ]
