#!/bin/bash
# Installs what is missing, builds each test configuration and runs its tests.
#   bash run-tests.sh [ctest arguments...]    the arguments go to every ctest run (for example -R zip)
set -euo pipefail
cd "$(dirname "$0")"
. .ci/phases.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# suite <setup.sh mode> <build folder> [ctest arguments...]: builds one configuration and runs its tests,
# as many at once as there are cores, each under the command words in `wrapper` (if any). A failing suite
# fails the command after the others have run.
failed=0
wrapper=()
suite() {
  local mode=$1 dir=$2
  shift 2
  bash setup.sh "$mode"
  phase "tests ${dir#build/}"
  "${wrapper[@]}" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 900 "$@" || failed=1
  phase
}

suite --test build/test "$@"

# The threaded code again under ThreadSanitizer; the first report fails its test.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:suppressions=$PWD/cmake/tsan-suppressions.txt}
# Without address randomisation where the kernel allows it: clang-14's runtime fails on wide layouts.
if setarch "$(uname -m)" -R true 2>/dev/null; then wrapper=(setarch "$(uname -m)" -R); fi
suite --tsan build/tsan "$@"

exit $failed
