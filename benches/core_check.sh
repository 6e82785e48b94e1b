#!/usr/bin/env bash
# Speed and memory of the core on one large file, against syn 1.
#
# A deterministic file of FUNCTIONS functions (default 100 000, about 35 MB,
# benches/gen.py big) goes through `tfwrap-expand --check` (lex, parse the
# whole file, print it back, compare) and through benches/syn-roundtrip
# (syn::parse_file, then ToTokens to a string), built --release. The same
# functions inside one `mod m { ... }` (gen.py big-module) are measured too,
# as the second shape. Measured
# with /usr/bin/time -v, whole process: wall time and peak RSS, the median of
# RUNS runs (default 3), run alternately. Then the lexer alone, from the
# Google Benchmark binary (BM_Lex of benches/throughput.cpp), when
# libbenchmark-dev is there.
#
# Usage: benches/core_check.sh [RUNS]     (BENCH_DIR=..., FUNCTIONS=...)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need_tool /usr/bin/time
need_tool cmake
need_tool python3
need_debian_crates

RUNS="${1:-${RUNS:-3}}"
FUNCTIONS="${FUNCTIONS:-100000}"
W="$BENCH_DIR/core_check"
mkdir -p "$W"
machine_line

if dpkg -s libbenchmark-dev >/dev/null 2>&1; then build_core_release ON; else build_core_release OFF; fi
TOP="$W/functions.rs"
MOD="$W/functions_in_module.rs"
python3 "$BENCH_SRC/gen.py" big "$FUNCTIONS" "$TOP"
python3 "$BENCH_SRC/gen.py" big-module "$FUNCTIONS" "$MOD"

RT="$(stage_crate syn-roundtrip)"
(cd "$RT" && "$CARGO" build --release -q) || die "building syn-roundtrip failed"
SYN_BIN="$RT/target/release/syn-roundtrip"

# One run: prints "wall_seconds max_rss_bytes".
measure() {
  local t="$W/time.txt"
  /usr/bin/time -v -o "$t" "$@" > "$W/stdout.txt" 2> "$W/stderr.txt" ||
    { cat "$W/stdout.txt" "$W/stderr.txt" >&2; die "$* failed"; }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); w = 0; for (i = 1; i <= n; i++) w = w * 60 + p[i] }
    /Maximum resident set size/ { m = $2 * 1024 }
    END { printf "%.2f %.0f\n", w, m }' "$t"
}

# Both programs on FILE, RUNS times alternately; then the summary, titled SHAPE.
measure_shape() {
  local shape=$1 file=$2 size r who w m
  size=$(stat -c %s "$file")
  declare -A wall rss
  for ((r = 1; r <= RUNS; r++)); do
    for who in tfwrap syn; do
      if [ "$who" = tfwrap ]; then
        read -r w m < <(measure "$TFWRAP_EXPAND" --check "$file")
        grep -q '^ok' "$W/stdout.txt" || die "tfwrap-expand --check did not say ok: $(head -c 300 "$W/stdout.txt")"
      else
        read -r w m < <(measure "$SYN_BIN" "$file")
      fi
      wall[$who]+="$w " rss[$who]+="$m "
      echo "  run $r, $shape, $who: wall $w s, peak RSS $((m / 1048576)) MiB"
    done
  done
  # shellcheck disable=SC2086
  python3 - "$size" "$FUNCTIONS" "$(median ${wall[tfwrap]})" "$(median ${rss[tfwrap]})" \
    "$(median ${wall[syn]})" "$(median ${rss[syn]})" "$RUNS" "$shape" <<'PY'
import sys
size, n = int(sys.argv[1]), int(sys.argv[2])
tw, tm, sw, sm = float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
print(f"core_check ({sys.argv[8]}): {n:,} functions, {size:,} bytes ({size/1e6:.1f} MB), median of {sys.argv[7]}")
print(f"  tfwrap-expand --check   wall {tw:7.2f} s  {size/tw/1e6:6.1f} MB/s   peak RSS {tm/2**20:7.0f} MiB = {tm/size:5.1f} bytes per source byte")
print(f"  syn parse_file + print  wall {sw:7.2f} s  {size/sw/1e6:6.1f} MB/s   peak RSS {sm/2**20:7.0f} MiB = {sm/size:5.1f} bytes per source byte")
print(f"  speed, syn time / tfwrap time = {sw/tw:.2f}x   (goal >= 10)")
print(f"  tfwrap memory = {tm/size:.1f} bytes per source byte   (goal <= 8)")
PY
}

measure_shape "top-level functions" "$TOP"
measure_shape "functions in one module" "$MOD"

if [ -x "${TFWRAP_BENCH_BIN:-}" ]; then
  "$TFWRAP_BENCH_BIN" --benchmark_filter='^BM_Lex/' --benchmark_repetitions="$RUNS" \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    > "$W/lex.json" 2> "$W/lex.log" || { cat "$W/lex.log" >&2; die "tfwrap_bench failed"; }
  python3 - "$W/lex.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
medians = [b for b in runs if b.get("aggregate_name") == "median"]
for b in medians or runs:  # one repetition has no aggregates
        print(f"  lexer alone ({b['run_name']}): {b['bytes_per_second']/1e6:.0f} MB/s   (goal >= 250)")
PY
else
  echo "  lexer alone: skipped (no libbenchmark-dev, so no tfwrap_bench)"
fi
