# Phase marks for .ci/measure, sourced by setup.sh and run-tests.sh. Silent unless OFFICINA_PHASE_LOG names
# a file; then `phase NAME` ends the script's running phase, appends "NAME<TAB>wall seconds<TAB>CPU seconds"
# for it, and starts NAME ("phase" alone only ends). CPU counts the script's finished children (compilers,
# test programs, apt), so it stays meaningful on a machine whose other cores are busy.
_phase_name=
_phase_wall=
_phase_cpu=

phase() {
  [ -n "${OFFICINA_PHASE_LOG:-}" ] || return 0
  local wall cpu
  wall=$(date +%s.%N)
  # `times` must run in this shell (a subshell has no children of its own); its second line is the
  # children's user and system time, as "1m2.345s 0m0.678s".
  times > "$OFFICINA_PHASE_LOG.times"
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.1f", t }' \
        "$OFFICINA_PHASE_LOG.times")
  rm -f "$OFFICINA_PHASE_LOG.times"
  if [ -n "$_phase_name" ]; then
    awk -v n="$_phase_name" -v w0="$_phase_wall" -v w1="$wall" -v c0="$_phase_cpu" -v c1="$cpu" \
      'BEGIN { printf "%s\t%.1f\t%.1f\n", n, w1 - w0, c1 - c0 }' >> "$OFFICINA_PHASE_LOG"
  fi
  _phase_name=${1:-}
  _phase_wall=$wall
  _phase_cpu=$cpu
}
