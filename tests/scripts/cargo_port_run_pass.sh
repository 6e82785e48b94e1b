#!/usr/bin/env bash
# Port run-pass: a memchr-style AVX2 byte search written with per-function
# `#[target_feature]` and ported to one module-level `#[unsafe_target_feature]`
# must agree with each other and with a scalar reference, in a default build
# and in a build with AVX2 enabled for the whole crate. Then clippy (warnings
# denied, so a lint fired by an expansion fails the test) and rustdoc run over
# both run-pass crates. The AVX2 searches, and the AVX2 build, need a CPU with
# AVX2: without it the rest runs and the test ends as skipped.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
crate="$root/tests/crates/port-run-pass"
target="$root/target/port-run-pass"

echo "== default build"
CARGO_TARGET_DIR="$target/default" cargo test --offline -q --manifest-path "$crate/Cargo.toml"

if cpu_has avx2; then
  echo "== built with +avx2"
  RUSTFLAGS="-C target-feature=+avx2" CARGO_TARGET_DIR="$target/avx2" \
    cargo test --offline -q --manifest-path "$crate/Cargo.toml"
fi

for c in port-run-pass run-pass; do
  manifest="$root/tests/crates/$c/Cargo.toml"
  if have_clippy; then
    echo "== clippy: tests/crates/$c"
    CARGO_TARGET_DIR="$target/clippy-$c" cargo clippy --offline -q --all-targets \
      --manifest-path "$manifest" -- -D warnings
  else
    missing_part "clippy not found: lint check of tests/crates/$c not run"
  fi
  echo "== rustdoc: tests/crates/$c"
  RUSTDOCFLAGS="-D warnings" CARGO_TARGET_DIR="$target/doc-$c" \
    cargo doc --offline -q --no-deps --manifest-path "$manifest"
done
skip_unless_cpu_has avx2
echo "port run-pass: ok"
