#!/bin/bash
# On a real X server (Xvfb, 800x480, the device's screen): a window test program's cases named
# OnScreen..., which read the screen back (offscreen they skip themselves).
#   on-screen-cases-test.sh <engine window tests> <scratch folder>
# Exit status 77 (skipped) when Xvfb is missing or every case skipped itself (no corpus).
set -euo pipefail
tests=$1
scratch=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/xvfb-session.sh"
needs_tools Xvfb
private_session "$scratch"
start_xvfb "$scratch"

# Without GL the X plugin loads no driver of its own: the widgets are drawn by Qt's raster engine,
# as offscreen, and no driver's allocations outlive the process unnamed.
status=0
QT_XCB_GL_INTEGRATION=none QT_QPA_PLATFORM=xcb "$tests" --gtest_filter='*.OnScreen*' \
  > "$scratch/tests.log" 2>&1 || status=$?
grep -E '^\[ +(OK|FAILED|SKIPPED) +\]|Failure|Expected|Which is|strip' "$scratch/tests.log" || true
if [ "$status" -eq 0 ] && ! grep -q '^\[       OK \]' "$scratch/tests.log"; then
  exit 77
fi
exit "$status"
