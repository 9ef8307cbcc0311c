#!/bin/bash
# Installs what is missing, builds each test configuration and runs its tests.
#   bash run-tests.sh [ctest arguments...]    the arguments go to every ctest run (for example -R zip)
set -euo pipefail
cd "$(dirname "$0")"
. .ci/phases.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# suite <setup.sh mode> <build folder> [ctest arguments...]: builds one configuration and runs its tests,
# as many at once as there are cores. A failing suite fails the command after the others have run.
failed=0
suite() {
  local mode=$1 dir=$2
  shift 2
  bash setup.sh "$mode"
  phase "tests ${dir#build/}"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 900 "$@" || failed=1
  phase
}

suite --test build/test "$@"
exit $failed
