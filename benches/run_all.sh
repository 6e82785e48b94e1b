#!/usr/bin/env bash
# Runs the three goal benchmarks one after the other and prints their
# figures; each script's full output goes to $BENCH_DIR/<name>.log.
#   per_function.sh  macro cost per function inside cargo check (callgrind)
#   clean_build.sh   clean debug build, tfwrap against a syn-based macro
#   core_check.sh    tfwrap-expand --check on a 35 MB file against syn 1
# On demand only: none of this is a test. Wall-clock figures move with the
# machine's load; the instruction counts do not.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
status=0
for b in per_function clean_build core_check; do
  echo "== $b"
  if bash "$here/$b.sh" > "$BENCH_DIR/$b.log" 2>&1; then
    grep -v '^  run ' "$BENCH_DIR/$b.log"
  else
    status=1
    tail -20 "$BENCH_DIR/$b.log"
    echo "$b FAILED (log: $BENCH_DIR/$b.log)"
  fi
done
exit "$status"
