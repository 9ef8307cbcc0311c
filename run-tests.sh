#!/bin/bash
# Installs what is missing, builds each test configuration and runs its tests.
#   bash run-tests.sh [ctest arguments...]    the arguments go to every ctest run (for example -R zip)
set -euo pipefail
cd "$(dirname "$0")"
. .ci/phases.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# The committed oracle answers (testsupport/oracle-store/, written by refresh-oracles.sh) serve the oracle
# questions a fresh build tree asks. Each suite's run draws OFFICINA_ORACLE_SAMPLE of them anew at random;
# those the tests use are computed again by their oracles, and any that differs from its kept answer
# fails the command.
sample=${OFFICINA_ORACLE_SAMPLE:-6}
draw_oracle_answers() {
  local dir=$1
  mkdir -p "$dir"
  rm -f "$dir/oracle-store-check.log"
  find testsupport/oracle-store -maxdepth 1 -type f -printf '%f\n' 2>/dev/null | shuf -n "$sample" \
    > "$dir/oracle-store-drawn" || true
  export OFFICINA_ORACLE_CHECK=$PWD/$dir/oracle-store-drawn
}
check_oracle_answers() {
  local dir=$1 log=$1/oracle-store-check.log
  local same differs
  same=$(grep -c '^same ' "$log" 2>/dev/null || true)
  differs=$(grep -c '^differs ' "$log" 2>/dev/null || true)
  echo "oracle store: $(wc -l < "$dir/oracle-store-drawn") answers drawn, ${same:-0} computed again the same," \
       "${differs:-0} different"
  if [ "${differs:-0}" -gt 0 ]; then
    echo "oracle store: kept answers differ from their oracles' (refresh with refresh-oracles.sh):"
    grep '^differs ' "$log"
    failed=1
  fi
}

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
  draw_oracle_answers "$dir"
  "${wrapper[@]}" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 900 "$@" || failed=1
  check_oracle_answers "$dir"
  phase
}

suite --test build/test "$@"

# The threaded code again under ThreadSanitizer; the first report fails its test.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:suppressions=$PWD/cmake/tsan-suppressions.txt}
# Without address randomisation where the kernel allows it: clang-14's runtime fails on wide layouts.
if setarch "$(uname -m)" -R true 2>/dev/null; then wrapper=(setarch "$(uname -m)" -R); fi
suite --tsan build/tsan "$@"

exit $failed
