#!/bin/bash
# Installs what is missing, builds the test configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh --test
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
(cd build/test && ctest --output-on-failure -j "$(nproc)" "$@")

# The framework's threaded code again under ThreadSanitizer; the first report fails its test.
bash setup.sh --tsan
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:suppressions=$PWD/cmake/tsan-suppressions.txt}
# Without address randomisation where the kernel allows it: clang-14's runtime fails on wide layouts.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi
(cd build/tsan && "${fixed_layout[@]}" ctest --output-on-failure -j "$(nproc)" "$@")
