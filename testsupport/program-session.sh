# Sourced by the programs' end-to-end tests after testsupport/xvfb-session.sh: the program's folders
# inside the test's scratch folder and a copy of the document to open.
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
