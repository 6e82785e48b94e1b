#!/usr/bin/env bash
# Run-pass: a crate whose functions are rewritten by `unsafe_target_feature`
# computes the right results, and `#[test]` functions are guarded by their
# target features: absent from a default build, present and passing when the
# crate is built with the features enabled. The results of the AVX2 and FMA
# code, and the feature-enabled builds, need a CPU with both: without them
# the rest runs and the test ends as skipped.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
crate="$root/tests/crates/run-pass"
target="$root/target/run-pass"

list_tests() {  # prints the names of the library's unit tests
  cargo test --offline -q --manifest-path "$crate/Cargo.toml" --lib -- --list 2>/dev/null |
    sed -n 's/: test$//p'
}

echo "== default build"
CARGO_TARGET_DIR="$target/default" cargo test --offline -q --manifest-path "$crate/Cargo.toml"
listed=$(CARGO_TARGET_DIR="$target/default" list_tests)
if grep -q guarded <<<"$listed"; then
  echo "FAIL: guarded tests compiled without the target features:"; echo "$listed"; exit 1
fi

if cpu_has avx2 fma; then
  echo "== built with +avx2,+fma"
  export RUSTFLAGS="-C target-feature=+avx2,+fma"
  CARGO_TARGET_DIR="$target/avx2" cargo test --offline -q --manifest-path "$crate/Cargo.toml"
  listed=$(CARGO_TARGET_DIR="$target/avx2" list_tests)
  for t in tests::guarded_by_avx2 tests::guarded_by_avx2_and_fma; do
    grep -qx "$t" <<<"$listed" || { echo "FAIL: $t not compiled with the features on"; exit 1; }
  done
  echo "== built with +avx2 only: the two-feature test is left out"
  export RUSTFLAGS="-C target-feature=+avx2"
  listed=$(CARGO_TARGET_DIR="$target/avx2-only" list_tests)
  grep -qx tests::guarded_by_avx2 <<<"$listed" || { echo "FAIL: avx2 test missing"; exit 1; }
  if grep -qx tests::guarded_by_avx2_and_fma <<<"$listed"; then
    echo "FAIL: avx2+fma test compiled without fma"; exit 1
  fi
fi
skip_unless_cpu_has avx2 fma
echo "run-pass: ok"
