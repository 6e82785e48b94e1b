#!/usr/bin/env bash
# The core's own instructions per function, through the bridge without
# rustc, for both forms: one attribute per function (F, N calls) and one on a
# module holding the N functions (M, one call). Counted by callgrind over
# `expand_all` in build/core_per_call (benches/core_per_call.cpp); the figure
# is `tfwrap_expand` inclusive minus the fake shim's answers
# (`FakeShim::content`), divided by N.
#
#   bash benches/core_per_call.sh [N]     default 500; BUILD=dir (default build)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
N="${1:-500}"
BUILD="${BUILD:-$ROOT/build}"
OUT="${BENCH_DIR:-$ROOT/target/bench}/core_per_call"
mkdir -p "$OUT"
command -v valgrind >/dev/null || { echo "error: no valgrind" >&2; exit 2; }
[ -x "$BUILD/core_per_call" ] || cmake --build "$BUILD" -j8 --target core_per_call >/dev/null

python3 "$ROOT/benches/gen.py" items "$N" "$OUT/items.rs"
python3 "$ROOT/benches/gen.py" items-module "$N" "$OUT/module.rs"

inclusive() {  # FILE FUNCTION: the inclusive instruction count of FUNCTION
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null >"$1.annotated"
  awk -v fn=":$2" 'index($3, fn) > 0 { gsub(",", "", $1); print $1; exit }' "$1.annotated"
}

printf '%-28s %12s %12s %12s %14s\n' form tfwrap_expand "shim answers" core "core/function"
for form in F M; do
  input="$OUT/items.rs"; [ "$form" = M ] && input="$OUT/module.rs"
  profile="$OUT/callgrind.$form"
  valgrind --tool=callgrind --toggle-collect=expand_all --callgrind-out-file="$profile" \
    "$BUILD/core_per_call" "$form" "$input" >"$OUT/stdout.$form" 2>"$OUT/valgrind.$form"
  expand=$(inclusive "$profile" "tfwrap_expand")
  answers=$(inclusive "$profile" "tfwrap::fuzz::FakeShim::content")
  answers=${answers:-0}
  core=$((expand - answers))
  label="F (one attribute per fn)"; [ "$form" = M ] && label="M (one attribute on a mod)"
  printf '%-28s %12d %12d %12d %14d\n' "$label" "$expand" "$answers" "$core" $((core / N))
  echo "  $(cat "$OUT/stdout.$form")"
done
