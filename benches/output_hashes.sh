#!/usr/bin/env bash
# Hashes of everything the core makes of the project's inputs, for checking
# that a change of code leaves the output alone: tfwrap-expand run on every
# Rust file of tests/, examples/ and the crate sources Debian installs under
# /usr/share/cargo/registry (the expansion, the diagnostics and the exit
# status of each, in the file's edition where a Cargo.toml names one), and
# the flat-output hashes of benches/core_per_call (forms F and M), which
# see spans too.
#   bash benches/output_hashes.sh        BUILD=dir (default build)
# Prints one line per set: its hash and the number of files.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
OUT="${BENCH_DIR:-$ROOT/target/bench}/output_hashes"
mkdir -p "$OUT"
cmake --build "$BUILD" -j"$(nproc)" --target tfwrap-expand core_per_call >/dev/null
expand="$BUILD/tfwrap-expand"

# The edition the nearest Cargo.toml above FILE names, or 2021.
edition_of() {
  local dir
  dir=$(dirname "$1")
  while [[ $dir != / && ! -f $dir/Cargo.toml ]]; do dir=$(dirname "$dir"); done
  local e=""
  [[ -f $dir/Cargo.toml ]] &&
    e=$(awk '/^\[/ { p = ($0 == "[package]") } p && /^edition *=/ { gsub(/[^0-9]/, ""); print; exit }' \
      "$dir/Cargo.toml")
  echo "${e:-2021}"
}

hash_files() {  # NAME FILE...: one hash over the output of every file
  local name=$1 count=0
  shift
  for f in "$@"; do
    printf '== %s\n' "${f#"$ROOT"/}"
    "$expand" --edition "$(edition_of "$f")" "$f" 2>&1 || printf 'exit %d\n' $?
    count=$((count + 1))
  done >"$OUT/$name.txt"
  printf '%-10s %s (%d files)\n' "$name" "$(sha256sum <"$OUT/$name.txt" | cut -c1-16)" "$count"
}

mapfile -d '' project < <(find "$ROOT/tests" "$ROOT/examples" -name '*.rs' -not -path '*/target/*' -print0 | sort -z)
hash_files project "${project[@]}"
if [[ -d /usr/share/cargo/registry ]]; then
  mapfile -d '' crates < <(find /usr/share/cargo/registry -name '*.rs' -print0 | sort -z)
  hash_files crates "${crates[@]}"
fi
python3 "$ROOT/benches/gen.py" items 500 "$OUT/items.rs"
python3 "$ROOT/benches/gen.py" items-module 500 "$OUT/module.rs"
printf '%-10s %s\n' "core F" "$("$BUILD/core_per_call" F "$OUT/items.rs")"
printf '%-10s %s\n' "core M" "$("$BUILD/core_per_call" M "$OUT/module.rs")"
