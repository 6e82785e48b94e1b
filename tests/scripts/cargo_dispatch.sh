#!/usr/bin/env bash
# Run-pass for `#[tfwrap::dispatch]` over `unsafe_target_feature_specialize`:
# tests/crates/dispatch specialises one module for SSE2, AVX2 and, under
# `conditional(..., tfwrap_never)`, AVX-512, and calls the copies through
# the dispatch attribute's entry points and table; a second module gets
# copies for the dotted features "sse4.1" and "sse4.2, popcnt", dispatched
# the same way.
# - default build: no warning (the cfg is declared); the crate's tests:
#   each copy's own tests, run once per copy (tests/crates/dispatch/src),
#   every runnable copy agreeing with the scalar reference, the table
#   listing exactly the copies the CPU has and the entry points calling the
#   best (tests/agree.rs), `limit` (tests/limit.rs), the first call of an
#   entry point (tests/first_call.rs); the per-copy tests are listed for
#   SSE2 and AVX2, and the AVX-512 copy is absent: a program naming it fails
#   to resolve exactly that module;
# - built with `--cfg tfwrap_never`: the AVX-512 copy is there and complete,
#   with its per-copy tests (they run only on a CPU with AVX-512);
# - the first call again, built with `-C target-feature=+sse4.1` and with
#   `--cfg tfwrap_never -C target-feature=+avx2`: a copy the build enables
#   must not be called while a better one runs on this CPU;
# - the README's example, examples/dispatch.rs, runs, its copies agree with
#   the exact dot product (it asserts that), and it picks the AVX2 copy on a
#   CPU with AVX2 and times every copy it lists.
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
build_without_warnings "$tmp/build.log" \
  cargo test --offline --manifest-path "$crate/Cargo.toml" --target "$host" --no-run
cargo test --offline -q --manifest-path "$crate/Cargo.toml" --target "$host"
per_copy=(simd::tests::kernels_agree_with_the_scalar_reference simd::tests::lanes_and_types_are_the_copys_own)
listed=$(cargo test --offline -q --manifest-path "$crate/Cargo.toml" --target "$host" --lib -- --list 2>/dev/null)
for test in "${per_copy[@]}"; do
  has_tests "$listed" "$test::sse2" "$test::avx2"
done
if grep -q 'avx512f' <<<"$listed"; then
  echo "FAIL: a per-copy test of the absent AVX-512 copy:"; echo "$listed"; exit 1
fi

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
has_tests "$listed" conditional_copy_exists_when_its_cfg_is_set
for test in "${per_copy[@]}"; do
  has_tests "$listed" "$test::sse2" "$test::avx2" "$test::avx512f"
done

# The first call of an entry point, with copies the build enables: SSE4.1
# for `levels` (whose best copy needs SSE4.2 and POPCNT too), AVX2 for
# `simd` (whose best copy, under tfwrap_never, is AVX-512). Only on a CPU
# that runs the enabled features, as such a build needs.
first_call() {  # first_call RUSTFLAGS
  echo "== the first call of an entry point, RUSTFLAGS=$1"
  RUSTFLAGS=$1 cargo test --offline -q --manifest-path "$crate/Cargo.toml" --target "$host" --test first_call
}
if cpu_has sse4_1; then first_call "-C target-feature=+sse4.1"; fi
if cpu_has avx2; then first_call "--cfg tfwrap_never -C target-feature=+avx2"; fi
unset RUSTFLAGS

echo "== examples/dispatch.rs"
CARGO_TARGET_DIR="$root/target/dispatch-example" cargo run --offline -q --release \
  --manifest-path "$root/Cargo.toml" --example dispatch >"$tmp/example.out"
cat "$tmp/example.out"
expected=simd_sse2 runs="simd_sse2 (sse2)"
if cpu_has avx2; then expected=simd_avx2 runs="simd_avx2 (avx2), $runs"; fi
grep -qx "copies this CPU runs, best first: $runs" "$tmp/example.out" ||
  { echo "FAIL: expected the copies $runs"; exit 1; }
grep -q "^picked: $expected " "$tmp/example.out" || { echo "FAIL: expected to pick $expected"; exit 1; }
for copy in scalar simd_sse2 $expected simd::dot; do
  grep -q "^$copy " "$tmp/example.out" || { echo "FAIL: no timing of $copy"; exit 1; }
done
skip_unless_cpu_has avx2
echo "dispatch run-pass: ok"
