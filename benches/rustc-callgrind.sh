#!/usr/bin/env bash
# RUSTC_WRAPPER for benches/per_function.sh: runs rustc under callgrind when
# it compiles the crate named $BENCH_CALLGRIND_CRATE, writing the profile to
# $BENCH_CALLGRIND_OUT; runs it unchanged otherwise.
rustc="$1"
shift
if [ -n "${BENCH_CALLGRIND_CRATE:-}" ]; then
  prev=""
  for a in "$@"; do
    if [ "$prev" = "--crate-name" ] && [ "$a" = "$BENCH_CALLGRIND_CRATE" ]; then
      exec valgrind --tool=callgrind --callgrind-out-file="$BENCH_CALLGRIND_OUT" \
        --log-file="$BENCH_CALLGRIND_OUT.log" "$rustc" "$@"
    fi
    prev="$a"
  done
fi
exec "$rustc" "$@"
