#!/bin/bash
# Runs one libFuzzer target for a bounded time over its own seeds and the matching corpus files.
#   run-fuzzer.sh <fuzzer> <seconds> <seed folder> <corpus folder> [corpus globs...]
# OFFICINA_FUZZ_SECONDS in the environment overrides the configured time.
# New inputs go to a scratch folder; the seed and corpus folders are only read.
set -euo pipefail
fuzzer=$1; seconds=${OFFICINA_FUZZ_SECONDS:-$2}; seeds=$3; corpus=$4; shift 4
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/new" "$work/in"
n=0
if [ -d "$seeds" ]; then
  for f in "$seeds"/*; do [ -f "$f" ] && cp "$f" "$work/in/seed$((n++))"; done
fi
if [ -d "$corpus" ]; then
  shopt -s nullglob
  for pattern in "$@"; do
    for f in "$corpus"/$pattern; do
      # Very large files slow every run without finding more.
      if [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 2000000 ]; then cp "$f" "$work/in/corpus$((n++))"; fi
    done
  done
else
  echo "corpus folder $corpus is absent: fuzzing from the seeds alone"
fi
echo "fuzzing $(basename "$fuzzer") for ${seconds}s from $n inputs"
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=1048576 \
     -print_final_stats=1 "$work/new" "$work/in"
