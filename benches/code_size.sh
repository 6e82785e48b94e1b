#!/usr/bin/env bash
# The core's object code: every source build.rs compiles (all of src/ but
# src/lexer/) as one unit, with build.rs's flags (`-std=c++20 -O1 -fPIC
# -fvisibility=hidden -DNDEBUG`, and $CXXFLAGS after them; FLAGS=... in
# their place), and the bytes of its code symbols
# (`nm -S`, text symbols, weak ones included). Prints the total and the
# largest functions, and the total with each alias counted once: the
# compiler gives a constructor or destructor two names (complete and base
# object) at one address, which `nm -S` lists twice.
#   bash benches/code_size.sh [TOP]     TOP largest symbols (default 25)
# REF=<commit> measures that commit's tree instead (checked out to a scratch
# directory with `git worktree`), for a before/after from one machine.
set -euo pipefail
cd "$(dirname "$0")/.."
top=${1:-25}
tree=$PWD
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; [[ -n ${REF:-} ]] && git worktree remove --force "$scratch/tree" >/dev/null 2>&1 || true' EXIT
if [[ -n ${REF:-} ]]; then
  git worktree add -q --detach "$scratch/tree" "$REF"
  tree=$scratch/tree
fi
unit=$scratch/core.cpp
find "$tree/src" -name '*.cpp' -not -path "$tree/src/lexer/*" | LC_ALL=C sort |
  sed 's|.*|#include "&"|' >"$unit"
# shellcheck disable=SC2086
${CXX:-c++} ${FLAGS:--std=c++20 -O1 -fPIC -fvisibility=hidden -DNDEBUG} ${CXXFLAGS:-} -I"$tree/src" -c "$unit" -o "$scratch/core.o"
nm -S --size-sort -C "$scratch/core.o" | awk '$3 ~ /^[tTwW]$/' >"$scratch/symbols"
# A function's place is its section and its offset there.
distinct=$(readelf -sW "$scratch/core.o" |
  awk '$4 == "FUNC" && $7 != "UND" && !seen[$7 ":" $2]++ { bytes += $3 } END { print bytes + 0 }')
python3 - "$scratch/symbols" "$top" "${REF:-}" "$distinct" <<'PY'
import sys
path, top, ref, distinct = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
symbols = []
for line in open(path, encoding="utf-8", errors="replace"):
    parts = line.rstrip("\n").split(" ", 3)
    if len(parts) == 4:
        symbols.append((int(parts[1], 16), parts[3]))
total = sum(size for size, _ in symbols)
where = f", at {ref}" if ref else ""
print(f"code symbols: {total} bytes ({len(symbols)} symbols) in one unit at -O1{where}")
print(f"aliases once: {distinct} bytes")
print("largest:")
for size, name in sorted(symbols, reverse=True)[:top]:
    print(f"{size:8d} {name[:120]}")
PY
