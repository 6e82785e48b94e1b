#!/usr/bin/env bash
# Remeasures the compile cost per file that build.rs balances its unity
# units by (its `COSTS` table), and prints a table to paste there.
#
# With build.rs's flags (c++ -std=c++20 -O1 -fPIC -DNDEBUG -Isrc), user cpu
# seconds, median of RUNS runs (default 3):
#   alone    each core file (every .cpp under src/ but src/lexer/) compiled
#            by itself;
#   headers  a file holding only that file's #include lines: what it pays
#            alone before its own code;
#   core     the whole core as one unity unit, as build.rs writes one.
# A file's cost is (alone - headers), scaled so that the costs plus
# build.rs's UNIT_BASE_MS add up to the core: inside a unit the headers and
# the shared templates are paid once. Rounded to 10 ms, at least 20.
# Times move with the machine's load: measure on an idle machine.
#
# Usage: benches/unit_costs.sh [RUNS]    (CXX=... for another compiler;
#        build.rs's table is for g++ 12; BENCH_DIR=... to move the scratch)
set -euo pipefail
source "$(dirname "$0")/common.sh"
need_tool /usr/bin/time
need_tool python3

RUNS="${1:-${RUNS:-3}}"
CXX="${CXX:-c++}"
W="$BENCH_DIR/unit_costs"
rm -rf "$W"
mkdir -p "$W"
SRC="$BENCH_ROOT/src"
machine_line

mapfile -t files < <(cd "$SRC" && find . -name '*.cpp' -not -path './lexer/*' | sed 's|^\./||' | LC_ALL=C sort)
for f in "${files[@]}"; do echo "#include \"$SRC/$f\""; done > "$W/core.cpp"

# median_seconds FILE [DIR]: user cpu seconds of compiling FILE, its quoted
# includes also looked up in DIR, median of RUNS.
median_seconds() {
  local times=()
  for ((i = 0; i < RUNS; i++)); do
    # shellcheck disable=SC2086  # CXX may be a wrapper and a compiler
    /usr/bin/time -f %U -o "$W/time" \
      $CXX -std=c++20 -O1 -fPIC -DNDEBUG -I"$SRC" -iquote "${2:-$SRC}" -c "$1" -o "$W/out.o"
    times+=("$(cat "$W/time")")
  done
  printf '%s\n' "${times[@]}" | LC_ALL=C sort -g | sed -n "$(((RUNS + 1) / 2))p"
}

echo "file alone headers (s)"
: > "$W/alone.txt"
for f in "${files[@]}"; do
  grep -E '^[[:space:]]*#[[:space:]]*include' "$SRC/$f" > "$W/headers.cpp" || true
  alone=$(median_seconds "$SRC/$f")
  headers=$(median_seconds "$W/headers.cpp" "$(dirname "$SRC/$f")")
  printf '%s %s %s\n' "$f" "$alone" "$headers" | tee -a "$W/alone.txt"
done
core_s=$(median_seconds "$W/core.cpp")
base_ms=$(sed -n 's/^const UNIT_BASE_MS: u64 = \([0-9]*\);/\1/p' "$BENCH_ROOT/build.rs")
[[ -n $base_ms ]] || die "cannot read UNIT_BASE_MS from build.rs"
echo "the core as one unit: $core_s s; UNIT_BASE_MS: $base_ms"

python3 - "$W/alone.txt" "$core_s" "$base_ms" <<'PY'
import sys

alone_file, core, base_ms = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
own = {}
for line in open(alone_file):
    name, alone, headers = line.split()
    own[name] = max(float(alone) - float(headers), 0.0)
total = sum(own.values())
if total <= 0:
    sys.exit("error: no file costs more than its headers")
scale = max(core * 1000 - base_ms, 0) / (total * 1000)
print(f"scale: x {scale:.2f}")
print("const COSTS: &[(&str, u64)] = &[")
for name, s in sorted(own.items(), key=lambda item: (-item[1], item[0])):
    ms = max(20, round(s * 1000 * scale / 10) * 10)
    print(f'    ("{name}", {ms}),')
print("];")
PY
