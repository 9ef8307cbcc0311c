#!/bin/bash
# End-to-end: Lettrino on a real X server (Xvfb, 800x480) with a corpus document, tapped as a user
# taps (XTEST): the toolbar's full-screen button, a wait past the back button's first showing, then
# taps on the page. The program (built with the address sanitizer) must live through it, then end
# with status 0 when its window is closed; the scenario runs the given number of times.
#   full-screen-taps-test.sh <lettrino> <icon folder> <scratch folder> <document> <tries>
# Exit status 77 (skipped) when Xvfb or the document is missing.
set -euo pipefail
program=$1
icons=$2
scratch=$3
tries=$5
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../../../testsupport

source "$support/xvfb-session.sh"
source "$support/program-session.sh"
needs_tools Xvfb

# The toolbar's last button on the 800-pixel screen: full screen.
full_screen=779,42
status=0
for try in $(seq "$tries"); do
  program_session "$scratch/$try" "" "$icons" "$4"
  start_xvfb "$scratch/$try"
  : > "$scratch/$try/program.log"
  QT_QPA_PLATFORM=xcb "$program" "$document" >> "$scratch/$try/program.log" 2>&1 &
  program_pid=$!
  for _ in $(seq 150); do
    grep -q '^Document view at' "$scratch/$try/program.log" && break
    sleep 0.2
  done
  sleep 2
  /usr/bin/python3 "$support/x-taps.py" "$DISPLAY" $full_screen sleep:8000 400,300 sleep:300 400,330 \
    sleep:1500 400,300 sleep:2500
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "try $try: the program ended while it was tapped"
    grep -A12 'ERROR: AddressSanitizer' "$scratch/$try/program.log" || tail -n 20 "$scratch/$try/program.log"
    program_pid=
    status=1
    stop_session
    continue
  fi
  /usr/bin/python3 "$support/close-windows.py" "$DISPLAY"
  for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  ended=0
  wait "$program_pid" || ended=$?
  program_pid=
  stop_session
  if [ "$ended" -ne 0 ]; then
    echo "try $try: the program ended with $ended"
    grep -A12 'ERROR: AddressSanitizer' "$scratch/$try/program.log" || true
    status=1
  fi
done
echo "$tries tries of taps in full screen"
exit $status
