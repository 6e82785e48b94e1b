#!/usr/bin/env bash
# Port run-pass: a memchr-style AVX2 byte search written with per-function
# `#[target_feature]` and ported to one module-level `#[unsafe_target_feature]`
# must agree with each other and with a scalar reference, in a default build
# and in a build with AVX2 enabled for the whole crate. Then clippy (warnings
# denied, so a lint fired by an expansion fails the test) and rustdoc run over
# both run-pass crates.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
crate="$root/tests/crates/port-run-pass"
target="$root/target/port-run-pass"

echo "== default build"
CARGO_TARGET_DIR="$target/default" cargo test --offline -q --manifest-path "$crate/Cargo.toml"

if grep -qw avx2 /proc/cpuinfo; then
  echo "== built with +avx2"
  RUSTFLAGS="-C target-feature=+avx2" CARGO_TARGET_DIR="$target/avx2" \
    cargo test --offline -q --manifest-path "$crate/Cargo.toml"
else
  echo "this CPU lacks AVX2: the feature-enabled run is skipped"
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
echo "port run-pass: ok"
