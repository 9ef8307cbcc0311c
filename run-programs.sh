#!/bin/bash
# Installs what is missing, builds the programs and starts one of them.
#   bash run-programs.sh [cellarium|lettrino|lanternarium] [FILE]
# FILE may be given relative to the folder the script is called from.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
program=${1:-cellarium}
binary=build/run/$program/$program
# Set-up (the package check and the build) runs when something may be missing or changed since it
# last succeeded: no program, no record of that run, packages installed or removed since (dpkg's
# status file), or a source file newer than the record. The record is made before set-up starts,
# so that a file changed during the build is seen next time, and kept only when set-up succeeds.
stamp=build/run/.set-up-done
changed_since() {
  [ /var/lib/dpkg/status -nt "$1" ] ||
    [ -n "$(find . \( -path ./build -o -path ./.git \) -prune -o -newer "$1" -print -quit)" ]
}
if [ ! -x "$binary" ] || [ ! -f "$stamp" ] || changed_since "$stamp"; then
  mkdir -p build/run
  touch "$stamp.new"
  bash setup.sh
  mv "$stamp.new" "$stamp"
fi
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
