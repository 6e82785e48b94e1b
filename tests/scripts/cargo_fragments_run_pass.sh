#!/usr/bin/env bash
# Run-pass through macro_rules!: kernels stamped out by declarative macros,
# with every fragment kind in every position the language allows, compile
# under #[unsafe_target_feature] and compute the right results. The kernels
# run only on a CPU with AVX2 (the fused one with FMA too): without them
# the test ends as skipped.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.bash
source "$(dirname "$0")/common.bash"
need_commands cargo
CARGO_TARGET_DIR="$root/target/fragments-run-pass" \
  cargo test --offline -q --manifest-path "$root/tests/crates/fragments-run-pass/Cargo.toml"
skip_unless_cpu_has avx2 fma
echo "fragments run-pass: ok"
