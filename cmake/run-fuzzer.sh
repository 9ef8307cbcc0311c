#!/bin/bash
# Runs one libFuzzer target for a bounded time over its own seeds and the matching corpus files.
#   run-fuzzer.sh <fuzzer> <seconds> <seed folder> <corpus folder> [corpus globs...]
# The test suite passes the target's share of the fuzzing budget; OFFICINA_FUZZ_SECONDS in the environment
# overrides it, for fuzzing longer. Every seed and sampled corpus file runs once even when that takes
# longer than the time given.
# New inputs go to a scratch folder, or to OFFICINA_FUZZ_CORPUS/<fuzzer> when that is set, where they are
# kept and read again by the next run; the seed and corpus folders are only read.
set -euo pipefail
fuzzer=$1; seconds=${OFFICINA_FUZZ_SECONDS:-$2}; seeds=$3; corpus=$4; shift 4
mkdir -p "${TMPDIR:-/tmp}"
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz.XXXXXX")
artifacts=${OFFICINA_FUZZ_ARTIFACTS:-$work/artifacts}
mkdir -p "$artifacts"
trap 'rm -rf "$work"' EXIT
new=$work/new
[ -z "${OFFICINA_FUZZ_CORPUS:-}" ] || new=$OFFICINA_FUZZ_CORPUS/$(basename "$fuzzer")
mkdir -p "$new" "$work/in"
n=0
if [ -d "$seeds" ]; then
  for f in "$seeds"/*; do [ -f "$f" ] && cp "$f" "$work/in/seed$((n++))"; done
fi
if [ -d "$corpus" ]; then
  shopt -s nullglob
  # A bounded sample keeps the run's length set by the time limit: libFuzzer runs every initial
  # input before it starts counting, and large files slow every run without finding more.
  for pattern in "$@"; do
    taken=0
    for f in "$corpus"/$pattern; do
      [ "$taken" -lt 50 ] || break
      if [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 300000 ]; then
        cp "$f" "$work/in/corpus$((n++))"
        taken=$((taken + 1))
      fi
    done
  done
else
  echo "corpus folder $corpus is absent: fuzzing from the seeds alone"
fi
echo "fuzzing $(basename "$fuzzer") for ${seconds}s from $n inputs and $(find "$new" -type f | wc -l) kept ones"
cd "$work"
status=0
# libFuzzer stops once the whole seconds since its start exceed its limit, a second after the limit
# given: one less ends it on the time given. A limit of 0 being none, one second stays one (two long).
limit=$((seconds > 1 ? seconds - 1 : 1))
# An input running longer than a minute counts as a hang: on a loaded two-core machine the sanitized
# engines take several times their quiet time over the largest sampled documents.
"$fuzzer" -max_total_time="$limit" -timeout=60 -rss_limit_mb=4096 -max_len=1048576 \
     -print_final_stats=1 -artifact_prefix="$artifacts/$(basename "$fuzzer")-" "$new" "$work/in" || status=$?
exit $status
