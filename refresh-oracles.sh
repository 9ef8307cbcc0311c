#!/bin/bash
# Refreshes the oracle answers committed in testsupport/oracle-store/ (see testsupport/OracleStore.h):
# runs the test suite with the build tree's oracle cache emptied and OFFICINA_ORACLE_STORE=refresh, so
# that every answer the tests ask for and the store lacks is computed by its oracle and written there;
# after a whole run whose tests all passed, the kept answers no test asked for are removed. Commit the
# folder afterwards.
#   bash refresh-oracles.sh [ctest arguments...]    (with arguments nothing is removed)
#   JOBS=4 bash refresh-oracles.sh                  (tests at once; default: as many as there are cores)
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh --test
store=testsupport/oracle-store
rm -rf build/test/oracle-cache build/test/oracle-store-used
status=0
OFFICINA_ORACLE_STORE=refresh ctest --test-dir build/test --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900 "$@" ||
  status=$?
if [ $# -eq 0 ] && [ $status -eq 0 ] && [ -d build/test/oracle-store-used ]; then
  removed=0
  for entry in "$store"/*; do
    [ -f "$entry" ] || continue
    [ -e "build/test/oracle-store-used/$(basename "$entry")" ] && continue
    rm -f "$entry"
    removed=$((removed + 1))
  done
  echo "oracle store: $removed answers no test asked for removed"
elif [ $status -ne 0 ]; then
  echo "oracle store: some tests failed; no answer removed"
fi
echo "oracle store: $(find "$store" -type f | wc -l) answers, $(du -sh "$store" | cut -f1)"
exit $status
