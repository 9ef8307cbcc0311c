#!/bin/bash
# Fuzzes longer than the test suite does: builds the test configuration, then runs every fuzz target (or
# those whose test name matches PATTERN) for SECONDS each, as many at once as there are cores.
#   bash run-fuzzers.sh [SECONDS [PATTERN]]       SECONDS defaults to 600
# New inputs are kept in build/test/fuzz-corpus/<target>/ and read again by the next run; crashing
# inputs are kept in build/test/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-600}
pattern=${2:-}
bash setup.sh --test
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export OFFICINA_FUZZ_SECONDS=$seconds
export OFFICINA_FUZZ_CORPUS=$PWD/build/test/fuzz-corpus
exec ctest --test-dir build/test -L fuzz ${pattern:+-R "$pattern"} -j "$(nproc)" --timeout $((seconds + 900)) \
  --output-on-failure
