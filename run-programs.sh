#!/bin/bash
# Installs what is missing, builds the programs and starts one of them.
#   bash run-programs.sh [cellarium|lettrino|lanternarium]
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh
program=${1:-cellarium}
binary=build/run/$program/$program
if [ ! -x "$binary" ]; then
  echo "$program is not built by this version of Officina; the libraries are in build/run." >&2
  exit 1
fi
exec "$binary"
