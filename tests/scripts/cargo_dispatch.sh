#!/usr/bin/env bash
# Run-pass for `unsafe_target_feature_specialize`: tests/crates/dispatch
# specialises one module for SSE2, AVX2 and, under `conditional(...,
# tfwrap_never)`, AVX-512, and dispatches between the copies at run time;
# a second module gets copies for the dotted features "sse4.1" and
# "sse4.2, popcnt", picked the same way.
# - default build: no warning (the cfg is declared), every available copy
#   agrees with the scalar reference, and the AVX-512 copy is absent: a
#   program naming it fails to resolve exactly that module;
# - built with `--cfg tfwrap_never`: the AVX-512 copy is there and complete
#   (it is run only on a CPU with AVX-512);
# - the README's example, examples/dispatch.rs, runs, its copies agree with
#   the exact dot product (it asserts that), and it picks the AVX2 copy on a
#   CPU with AVX2.
# Without AVX2 the AVX2 copies are not run: the rest runs and the test ends
# as skipped.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
crate="$root/tests/crates/dispatch"
target="$root/target/dispatch"
[[ $(uname -m) == x86_64 ]] || skip "not x86-64"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== default build"
# --target keeps RUSTFLAGS (below) away from the proc macro, so both builds
# share it.
host=$(rustc -vV | sed -n 's/^host: //p')
export CARGO_TARGET_DIR="$target"
cargo test --offline --manifest-path "$crate/Cargo.toml" --target "$host" --no-run 2>"$tmp/build.log" ||
  { cat "$tmp/build.log"; exit 1; }
if grep -q '^warning' "$tmp/build.log"; then
  echo "FAIL: the build warns:"; cat "$tmp/build.log"; exit 1
fi
cargo test --offline -q --manifest-path "$crate/Cargo.toml" --target "$host"

echo "== the conditional copy is absent"
deps="$target/$host/debug/deps"
rlib=$(cargo build --offline -q --manifest-path "$crate/Cargo.toml" --target "$host" --lib \
  --message-format=json | grep -o '"[^"]*/libtfwrap_dispatch_run_pass[^"]*\.rlib"' | tr -d '"' | tail -n 1)
[[ -f $rlib ]] || { echo "FAIL: cannot find the crate's rlib"; exit 1; }
probe() {  # probe EXPR: compiles a program that evaluates EXPR; stderr in $tmp/probe.err
  printf 'fn main() { let _ = %s; }\n' "$1" >"$tmp/probe.rs"
  rustc --edition 2024 --crate-type bin -o "$tmp/probe" --extern "tfwrap_dispatch_run_pass=$rlib" \
    -L "dependency=$deps" -L "dependency=$target/debug/deps" "$tmp/probe.rs" 2>"$tmp/probe.err"
}
probe 'tfwrap_dispatch_run_pass::simd_avx2::LANES' ||
  { echo "FAIL: the probe does not compile against an existing copy:"; cat "$tmp/probe.err"; exit 1; }
if probe 'tfwrap_dispatch_run_pass::simd_avx512f::LANES'; then
  echo "FAIL: simd_avx512f exists without --cfg tfwrap_never"; exit 1
fi
grep -q 'could not find `simd_avx512f` in `tfwrap_dispatch_run_pass`' "$tmp/probe.err" ||
  { echo "FAIL: the probe failed for another reason:"; cat "$tmp/probe.err"; exit 1; }

echo "== built with --cfg tfwrap_never"
export RUSTFLAGS="--cfg tfwrap_never"
# Doc tests are left out: one of them shows the copy absent.
cargo test --offline -q --manifest-path "$crate/Cargo.toml" --target "$host" --tests
listed=$(cargo test --offline -q --manifest-path "$crate/Cargo.toml" --target "$host" --tests -- --list 2>/dev/null)
grep -qx 'conditional_copy_exists_when_its_cfg_is_set: test' <<<"$listed" ||
  { echo "FAIL: the test of the conditional copy was not compiled"; echo "$listed"; exit 1; }
unset RUSTFLAGS

echo "== examples/dispatch.rs"
CARGO_TARGET_DIR="$root/target/dispatch-example" cargo run --offline -q --release \
  --manifest-path "$root/Cargo.toml" --example dispatch >"$tmp/example.out"
cat "$tmp/example.out"
expected=dot_sse2
cpu_has avx2 && expected=dot_avx2
grep -q "^picked: $expected " "$tmp/example.out" || { echo "FAIL: expected to pick $expected"; exit 1; }
for copy in scalar $expected; do
  grep -q "^$copy " "$tmp/example.out" || { echo "FAIL: no timing of $copy"; exit 1; }
done
skip_unless_cpu_has avx2
echo "dispatch run-pass: ok"
