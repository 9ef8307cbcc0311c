# Sourced by the programs' end-to-end tests after testsupport/xvfb-session.sh: the program's folders
# inside the test's scratch folder and a copy of the document to open, and the program's closing at
# the end (close_program, below).
#   program_session SCRATCH OVERLAYS ICONS DOCUMENT
# exits 77 (skipped) without the document; else a private session (see xvfb-session.sh), the
# program's folders exported, and the copy's path in $document.
program_session() {
  local scratch=$1 overlays=$2 icons=$3 workbook=$4
  if [ ! -f "$workbook" ]; then
    echo "skipped: $workbook is not there (the shared corpus is absent)"
    exit 77
  fi
  private_session "$scratch"
  mkdir -p "$scratch/working"
  export OFFICINA_ICON_DIR=$icons OFFICINA_OVERLAY_DIR=$overlays OFFICINA_WORK_DIR=$scratch/working
  export OFFICINA_DOCUMENTS_DIR=$scratch/docs
  export OFFICINA_FONT_DIR=${OFFICINA_FONT_DIR:-/usr/share/fonts/truetype/liberation}
  document=$scratch/docs/$(basename "$workbook")
  cp "$workbook" "$document"
}

# Asks every window on the display to close (WM_DELETE_WINDOW), waits up to 30 seconds for the
# program ($program_pid) to end, and leaves its exit status in $status.
#   close_program DISPLAY
close_program() {
  local display=$1
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/close-windows.py" "$display"
  status=0
  for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$program_pid" || status=$?
  program_pid=
}
