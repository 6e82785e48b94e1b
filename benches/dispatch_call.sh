#!/usr/bin/env bash
# What one call through a #[tfwrap::dispatch] entry point costs over a direct
# call of the copy it chooses, in instructions.
#
# benches/dispatch_call/ is a release-built crate whose specialised module
# ("sse2", "avx2") holds `add(a: u64, b: u64) -> u64`; its binary calls it N
# times in a loop through the entry point `simd::add` or N times directly as
# `simd_avx2::add`. callgrind counts each loop function inclusively (the
# detection of the first call is made before it, outside the count); the
# figures are instructions per call, and the entry point's over the direct
# call. The machine must have AVX2 (the entry point then calls the same
# copy). Also prints the loop of the entry point as objdump shows it.
#
# Usage: benches/dispatch_call.sh [N]     default 1000000 (BENCH_DIR=... to
#        move the scratch)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need_tool valgrind
need_tool callgrind_annotate
need_tool objdump

N="${1:-${N:-1000000}}"
W="$BENCH_DIR/dispatch_call"
mkdir -p "$W"
machine_line

crate="$W/crate"
write_crate "$crate" dispatch_call "$BENCH_SRC/dispatch_call/lib.rs" "tfwrap = { path = \"$BENCH_ROOT\" }"
cmp -s "$BENCH_SRC/dispatch_call/main.rs" "$crate/src/main.rs" ||
  cp "$BENCH_SRC/dispatch_call/main.rs" "$crate/src/main.rs"
(cd "$crate" && "$CARGO" build --release --quiet) || die "cargo build --release failed"
bin="$crate/target/release/dispatch_call"

# instructions MODE FUNCTION: FUNCTION's inclusive count in `bin MODE N`.
instructions() {
  local profile="$W/callgrind.$1"
  valgrind --tool=callgrind --toggle-collect="dispatch_call::$2" \
    --callgrind-out-file="$profile" "$bin" "$1" "$N" >"$W/stdout.$1" 2>"$W/valgrind.$1" ||
    { tail -5 "$W/valgrind.$1" >&2; die "$bin $1 $N failed under valgrind"; }
  callgrind_annotate --inclusive=yes --threshold=100 "$profile" >"$profile.annotated" 2>/dev/null
  local count
  count=$(awk -v fn="dispatch_call::$2" 'index($0, fn) > 0 { gsub(",", "", $1); print $1; exit }' \
    "$profile.annotated")
  [ -n "$count" ] || die "no count for $2 in $profile.annotated"
  echo "$count"
}

entry=$(instructions entry through_entry)
direct=$(instructions direct direct)
echo "N = $N calls of add(u64, u64) -> u64, release build"
awk -v n="$N" -v e="$entry" -v d="$direct" 'BEGIN {
  printf "%-34s %14s %10s\n", "loop", "instructions", "per call"
  printf "%-34s %14d %10.3f\n", "through the entry point simd::add", e, e / n
  printf "%-34s %14d %10.3f\n", "direct call of simd_avx2::add", d, d / n
  printf "entry point over the direct call: %.3f instructions per call\n", (e - d) / n
}'

echo "the entry point's loop (objdump):"
objdump -d --no-show-raw-insn -C "$bin" |
  awk '/^[0-9a-f]+ <dispatch_call::through_entry>:$/ { on = 1 } on && /^$/ { exit } on' | sed 's/^/  /'
