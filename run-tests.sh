#!/bin/bash
# Installs what is missing, builds the test configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh --test
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
cd build/test
ctest --output-on-failure -j "$(nproc)" "$@"
