#!/bin/bash
# Installs what is missing, builds the programs and starts one of them.
#   bash run-programs.sh [cellarium|lettrino|lanternarium] [FILE]
# FILE may be given relative to the folder the script is called from.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
bash setup.sh
program=${1:-cellarium}
binary=build/run/$program/$program
if [ ! -x "$binary" ]; then
  echo "$program is not built by this version of Officina; the libraries are in build/run." >&2
  exit 1
fi
# The installed folders of a device, here inside the build tree unless set already.
export OFFICINA_ICON_DIR=${OFFICINA_ICON_DIR:-$PWD/build/run/share/icons/ofc}
export OFFICINA_LOCALE_DIR=${OFFICINA_LOCALE_DIR:-$PWD/build/run/share/locale}
export OFFICINA_DOCUMENTS_DIR=${OFFICINA_DOCUMENTS_DIR:-$PWD/build/run/documents}
export OFFICINA_OVERLAY_DIR=${OFFICINA_OVERLAY_DIR:-$PWD/build/run/share/ofc/locale}
export OFFICINA_WORK_DIR=${OFFICINA_WORK_DIR:-$PWD/build/run/tmp}
mkdir -p "$OFFICINA_DOCUMENTS_DIR" "$OFFICINA_WORK_DIR"
# The program starts in the caller's folder, so that a document named relative to it is found.
binary=$PWD/$binary
cd "$caller"
exec "$binary" "${@:2}"
